/*
 * Checks arrays, objects and scalars through the interface they share: naming, adding, finding,
 * counting and removing children, and the memory behind them. Most trees come from the parser or
 * are built by appending a slot and storing a value in it, and a holder destroys them at the end
 * of the test. The compact writer turns a changed tree into text, so one comparison covers its
 * order and content. Allocators with a budget count live blocks and references, which must be back
 * at zero once a tree is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_storage/json/json_array.h"
#include "data_storage/json/json_object.h"
#include "data_storage/json/json_scalar.h"
#include "data_storage/json/tests/json_test_support.h"

namespace zun::json {
namespace {

using testing::BudgetAllocator;
using testing::kCompact;
using testing::Parsed;
using testing::Written;

// A new scalar is an empty string, so the kind has to be changed for the text to be written
// without quotes. The caller owns the result until it is stored in a slot.
JsonScalar* Plain(IAllocator* allocator, std::string_view text) {
  JsonScalar* scalar = JsonScalar::Create(allocator);
  EXPECT_EQ(scalar->SetText(text), 0);
  scalar->set_kind(ScalarKind::kPlain);
  return scalar;
}

TEST(JsonArrayTest, NamesArePositions) {
  const struct {
    const char* name;
    result_t result;
    std::uint32_t position;
  } kCases[] = {
      {"0", 0, 0},
      {"", 0, 0},
      {"0012", 0, 12},
      {"000000000000000000001", 0, 1},
      {"4294967295", 0, 4294967295u},
      {"4294967296", results::kInvalidArgument, 0},  // beyond 32 bits
      {"99999999999999999999", results::kInvalidArgument, 0},
      {"-1", results::kInvalidArgument, 0},
      {"1a", results::kInvalidArgument, 0},
      {" 1", results::kInvalidArgument, 0},
  };
  for (const auto& c : kCases) {
    // Starts at 7, which no case expects, so a call that succeeds without storing a position is
    // noticed even where the answer is 0.
    std::uint32_t position = 7;
    EXPECT_EQ(JsonArray::ParsePosition(c.name, position), c.result) << c.name;
    // After a refusal the output is left unchecked, so callers should not count on its value.
    if (c.result == 0) {
      EXPECT_EQ(position, c.position) << c.name;
    }
  }
}

// An array of three takes a new child only under the name that parses to 3, its current size. This
// keeps positions free of gaps and existing elements from being overwritten.
TEST(JsonArrayTest, ElementsAreOnlyAppended) {
  const JsonValueHolder holder = Parsed("[1,2,3]");
  JsonValue* array = holder.get();
  JsonSlot* slot = nullptr;
  // "0005" and "4" would leave a gap, "2" is taken, and "" counts as position 0, which is taken
  // too; the last two are not positions at all.
  for (const char* refused : {"0005", "2", "4", "", "x", "4294967296"})
    EXPECT_EQ(array->AddChild(refused, &slot), results::kInvalidArgument) << refused;
  // The refusal must come before anything is appended: otherwise the size would be 4 and the next
  // call, with the same name, would fail.
  EXPECT_EQ(array->AddChild("3", nullptr), results::kInvalidArgument);
  EXPECT_EQ(array->AddChild("3", &slot), 0);
  EXPECT_EQ(*slot, nullptr);
  // The size is now 4, and leading zeros do not matter. Neither new slot is filled, so both are
  // written as null.
  EXPECT_EQ(array->AddChild("0004", &slot), 0);
  EXPECT_EQ(Written(array, kCompact), "[1,2,3,null,null]");
}

TEST(JsonArrayTest, RemoveAndGetByPosition) {
  BudgetAllocator allocator;
  JsonSlot top = nullptr;
  ASSERT_EQ(ParseJson(R"([1,{"a":[2]},3])", &allocator, &top), 0);
  // The holder is declared after the allocator and so destroyed before it, while the blocks can
  // still be given back. It also covers an early exit from a failed ASSERT.
  const JsonValueHolder holder(top);
  JsonSlot* slot = nullptr;
  EXPECT_EQ(top->GetChild("0001", &slot), 0);
  EXPECT_NE((*slot)->AsObject(), nullptr);
  // A well-formed position past the end answers kFalse, a name that is no position
  // kInvalidArgument; removal below makes the same distinction.
  EXPECT_EQ(top->GetChild("3", &slot), results::kFalse);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(top->GetChild("z", &slot), results::kInvalidArgument);
  EXPECT_EQ(top->RemoveChild("3"), results::kFalse);
  EXPECT_EQ(top->RemoveChild("z"), results::kInvalidArgument);
  EXPECT_EQ(top->RemoveChild("1"), 0);  // destroys the object with all inside it
  EXPECT_EQ(Written(top, kCompact), "[1,3]");
  // Its blocks went to the document's free lists: the same again, made in
  // the document's memory, takes nothing more from the allocator.
  const long served = allocator.served();
  JsonObject* object = JsonObject::Create(top->memory());
  ASSERT_NE(object, nullptr);
  *top->AsArray()->Append() = object;
  JsonArray* inner = JsonArray::Create(top->memory());
  ASSERT_NE(inner, nullptr);
  *object->Append("a") = inner;
  *inner->Append() = JsonScalar::Create(top->memory(), "2", ScalarKind::kPlain);
  EXPECT_EQ(Written(top, kCompact), R"([1,3,{"a":[2]}])");
  // Equality means that the object, its key, the inner array and the scalar were all served from
  // blocks the document already had.
  EXPECT_EQ(allocator.served(), served);
}

// The six elements split into the values 1, 2 and 3 and the nodes {}, null and []. An index passed
// to GetChildAt runs within one of these groups, so it differs from the element's position.
TEST(JsonArrayTest, ByIndexCountsOnlyOneKind) {
  const JsonValueHolder holder = Parsed("[1,{},2,null,3,[]]");
  JsonValue* array = holder.get();
  std::uint32_t count = 0;
  EXPECT_EQ(array->CountChildren(&count, ChildKind::kValue), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(array->CountChildren(&count, ChildKind::kNode), 0);
  EXPECT_EQ(count, 3u);  // a null slot is a node

  string_t buffer;
  std::string_view name;
  JsonSlot* slot = nullptr;
  // Value number 2 is the third scalar, which stands at position 4 of the array.
  EXPECT_EQ(array->GetChildAt(2, ChildKind::kValue, &buffer, &name, &slot), 0);
  EXPECT_EQ(name, "0002");  // the index among values, not the position
  EXPECT_EQ((*slot)->AsScalar()->text(), "3");
  EXPECT_EQ(array->GetChildAt(1, ChildKind::kNode, &buffer, &name, &slot), 0);
  EXPECT_EQ(name, "0001");
  EXPECT_EQ(*slot, nullptr);
  // The answer is the address of the array's own slot, not of a copy, so a caller can store a
  // value through it. Node number 1 is the null at position 3.
  EXPECT_EQ(slot, array->AsArray()->SlotAt(3));
  // Index 3 is one past the last node; a miss also clears the slot and the name, so no stale
  // result remains.
  EXPECT_EQ(array->GetChildAt(3, ChildKind::kNode, &buffer, &name, &slot), results::kNotFound);
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(array->GetChildAt(0, ChildKind::kNode, nullptr, &name, &slot),
            results::kInvalidArgument);
  EXPECT_EQ(array->GetChildAt(0, ChildKind::kNode, &buffer, nullptr, &slot),
            results::kInvalidArgument);
  EXPECT_EQ(array->GetChildAt(0, ChildKind::kNode, &buffer, &name, nullptr),
            results::kInvalidArgument);

  std::string many = "[";
  // Thirteen zeros, each with a comma; the parser skips the trailing one, so index 12 is the last
  // value.
  for (int i = 0; i < 13; ++i) many += "0,";
  const JsonValueHolder thirteen = Parsed(many + "]");
  EXPECT_EQ(thirteen->GetChildAt(12, ChildKind::kValue, &buffer, &name, &slot), 0);
  // The name is padded to four digits, with two digits of index here.
  EXPECT_EQ(name, "0012");
}

TEST(JsonObjectTest, FirstMemberOfANameWins) {
  const JsonValueHolder holder = Parsed(R"({"a":1,"a":2,"b":{},"c":"x"})");
  JsonValue* object = holder.get();
  JsonSlot* slot = nullptr;
  EXPECT_EQ(object->GetChild("a", &slot), 0);
  EXPECT_EQ((*slot)->AsScalar()->text(), "1");
  // A missing member answers kNotFound, where an array answers kFalse for a position past its end.
  EXPECT_EQ(object->GetChild("A", &slot), results::kNotFound);  // case-sensitive
  EXPECT_EQ(slot, nullptr);
  // Only the first "a" goes, which uncovers the second with the value 2.
  EXPECT_EQ(object->RemoveChild("a"), 0);
  EXPECT_EQ(object->GetChild("a", &slot), 0);
  EXPECT_EQ((*slot)->AsScalar()->text(), "2");
  EXPECT_EQ(object->RemoveChild("zz"), results::kNotFound);
  EXPECT_EQ(object->AddChild("b", &slot), 0);  // appended beside the first b
  EXPECT_EQ(object->AddChild("b", nullptr), results::kInvalidArgument);
  // Shows a single added "b", so the call with a null slot pointer changed nothing.
  EXPECT_EQ(Written(object, kCompact), R"({"a":2,"b":{},"c":"x","b":null})");

  string_t buffer;
  std::string_view name;
  // The nodes are the two members called "b": the {} has index 0 and the empty slot added above
  // index 1. Among the values, "a" has index 0 and "c" index 1.
  EXPECT_EQ(object->GetChildAt(1, ChildKind::kNode, &buffer, &name, &slot), 0);
  EXPECT_EQ(name, "b");
  EXPECT_EQ(*slot, nullptr);
  EXPECT_EQ(object->GetChildAt(1, ChildKind::kValue, &buffer, &name, &slot), 0);
  EXPECT_EQ(name, "c");
  EXPECT_EQ(object->GetChildAt(2, ChildKind::kValue, &buffer, &name, &slot), results::kNotFound);
  EXPECT_EQ(slot, nullptr);
}

TEST(JsonObjectTest, KeysCompareByLengthAndBytes) {
  JsonObject* object = JsonObject::Create(nullptr);
  const JsonValueHolder holder(object);
  // The length is given because a string made from the literal alone would end at the zero byte.
  const std::string with_zero("a\0b", 3);
  *object->Append(with_zero) = Plain(nullptr, "1");
  *object->Append("a") = Plain(nullptr, "2");
  JsonSlot* slot = nullptr;
  // The longer key was appended first, so a comparison that stopped at the zero byte would find it
  // here and answer "1".
  EXPECT_EQ(object->GetChild("a", &slot), 0);
  EXPECT_EQ((*slot)->AsScalar()->text(), "2");
  EXPECT_EQ(object->GetChild(with_zero, &slot), 0);
  EXPECT_EQ((*slot)->AsScalar()->text(), "1");
  EXPECT_EQ(object->KeyAt(0), with_zero);
}

TEST(JsonScalarTest, HasNoChildren) {
  const JsonValueHolder holder(JsonScalar::Create(nullptr));
  JsonValue* scalar = holder.get();
  JsonSlot sentinel = nullptr;
  // Points at a real slot before the calls, so that a cleared output can be told from one left
  // alone. It is set again before each later check.
  JsonSlot* slot = &sentinel;
  EXPECT_EQ(scalar->AddChild("a", &slot), results::kNotSupported);
  EXPECT_EQ(scalar->RemoveChild("a"), results::kNotSupported);
  slot = &sentinel;
  EXPECT_EQ(scalar->GetChild("a", &slot), results::kNotSupported);
  EXPECT_EQ(slot, nullptr);
  std::uint32_t count = 5;
  EXPECT_EQ(scalar->CountChildren(&count, ChildKind::kNode), results::kNotSupported);
  EXPECT_EQ(count, 0u);
  string_t buffer;
  std::string_view name = "x";
  slot = &sentinel;
  EXPECT_EQ(scalar->GetChildAt(0, ChildKind::kValue, &buffer, &name, &slot),
            results::kNotSupported);
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(name.empty());
  // A null output is reported as kInvalidArgument even though a scalar would refuse the request
  // anyway: the arguments are checked first.
  EXPECT_EQ(scalar->GetChildAt(0, ChildKind::kValue, &buffer, nullptr, &slot),
            results::kInvalidArgument);
  EXPECT_EQ(scalar->AsScalar()->kind(), ScalarKind::kString);
  EXPECT_TRUE(scalar->AsScalar()->text().empty());
}

// Callers keep slot addresses (a storage node holds its member's slot): they
// must survive growth of the list and removal of other children.
TEST(JsonModelTest, SlotAddressesSurviveOtherChanges) {
  JsonArray* array = JsonArray::Create(nullptr);
  JsonObject* object = JsonObject::Create(nullptr);
  const JsonValueHolder array_holder(array), object_holder(object);
  std::vector<JsonSlot*> array_slots, object_slots;
  for (int i = 0; i < 1000; ++i) {
    const std::string text = std::to_string(i);
    array_slots.push_back(array->Append());
    *array_slots.back() = Plain(nullptr, text);
    object_slots.push_back(object->Append(text));
    *object_slots.back() = Plain(nullptr, text);
  }
  ASSERT_EQ(array->RemoveChild("10"), 0);
  ASSERT_EQ(object->RemoveChild("10"), 0);
  // Growth comes after the removal, so the kept addresses have to survive both. The repeated key
  // is no obstacle, as Append does not look for an existing member.
  for (int i = 0; i < 5000; ++i) {
    array->Append();
    object->Append("more");
  }
  // 9 and 11 are the neighbours of the removed child. The address kept for 10 is no longer valid
  // and must not be read.
  for (const int i : {0, 9, 11, 500, 999}) {
    EXPECT_EQ((*array_slots[i])->AsScalar()->text(), std::to_string(i));
    EXPECT_EQ((*object_slots[i])->AsScalar()->text(), std::to_string(i));
  }
  // Removal moves later elements down by one position, but their slots stay where they are: what
  // was at 11 is now found at 10.
  EXPECT_EQ(array->SlotAt(10), array_slots[11]);
}

TEST(JsonModelTest, MemoryComesFromAndGoesBackToTheAllocator) {
  BudgetAllocator allocator;
  {
    JsonObject* object = JsonObject::Create(&allocator);
    const JsonValueHolder holder(object);
    JsonSlot* slot = nullptr;
    ASSERT_EQ(object->AddChild("list", &slot), 0);
    JsonArray* array = JsonArray::Create(&allocator);
    *slot = array;
    // Forty characters are meant to need a block besides the scalar's own, so a hundred elements
    // account for 200 blocks and the containers bring the count above that.
    for (int i = 0; i < 100; ++i) *array->Append() = Plain(&allocator, std::string(40, 'x'));
    EXPECT_GT(allocator.live_blocks(), 200);
    EXPECT_GT(allocator.refs(), 0u);
  }
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(allocator.refs(), 0u);

  BudgetAllocator empty(0);
  EXPECT_EQ(JsonObject::Create(&empty), nullptr);
  EXPECT_EQ(JsonArray::Create(&empty), nullptr);
  EXPECT_EQ(JsonScalar::Create(&empty), nullptr);
  // The single block is used up by the object itself, so adding a member is the first step to
  // fail. The object must still be destroyable afterwards and give back its block and its
  // reference.
  BudgetAllocator one(1);
  JsonObject* object = JsonObject::Create(&one);
  ASSERT_NE(object, nullptr);
  JsonSlot* slot = nullptr;
  EXPECT_EQ(object->AddChild("a", &slot), results::kOutOfMemory);
  object->Destroy();
  EXPECT_EQ(one.live_blocks(), 0);
  EXPECT_EQ(one.refs(), 0u);
}

// A tree built through the model can be deeper than the parser allows;
// destroying it must not need a stack frame per level.
TEST(JsonModelTest, DeepTreesAreDestroyedWithoutRecursion) {
  BudgetAllocator allocator;
  JsonObject* top = JsonObject::Create(&allocator);
  JsonValue* inner = top;
  // Objects and arrays alternate, so that both kinds have to hand their children over without
  // recursion. One call per level would exhaust an ordinary stack at this depth.
  for (int i = 0; i < 300000; ++i) {
    JsonValue* next = i % 2 ? static_cast<JsonValue*>(JsonArray::Create(&allocator))
                            : static_cast<JsonValue*>(JsonObject::Create(&allocator));
    // AsArray answers null for an object, which selects the way to append.
    JsonSlot* slot = inner->AsArray() ? inner->AsArray()->Append() : inner->AsObject()->Append("k");
    *slot = next;
    inner = next;
  }
  top->Destroy();
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(allocator.refs(), 0u);
}

}  // namespace
}  // namespace zun::json
