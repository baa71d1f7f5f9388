#include "data_storage/json/json_arena.h"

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
using testing::Written;

TEST(JsonArenaTest, AGivenBackBlockServesTheNextOfItsSize) {
  BudgetAllocator allocator;
  JsonArena* arena = JsonArena::Create(&allocator);
  ASSERT_NE(arena, nullptr);
  void* const a = arena->Allocate(24);
  void* const b = arena->Allocate(24);
  EXPECT_NE(a, b);
  arena->Free(a, 24);
  EXPECT_EQ(arena->Allocate(20), a);  // rounded to the same size
  EXPECT_NE(arena->Allocate(24), a);
  // Large blocks come from the allocator and go back to it.
  const long before = allocator.live_blocks();
  void* const large = arena->Allocate(JsonArena::kLargestBlock + 1);
  EXPECT_EQ(allocator.live_blocks(), before + 1);
  arena->Free(large, JsonArena::kLargestBlock + 1);
  EXPECT_EQ(allocator.live_blocks(), before);
  arena->Delete();
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(allocator.refs(), 0u);
}

TEST(JsonArenaTest, ChunksAndLargeBlocksStillOutGoBackAtOnce) {
  BudgetAllocator allocator;
  JsonArena* arena = JsonArena::Create(&allocator);
  ASSERT_NE(arena, nullptr);
  std::vector<char*> blocks;
  for (int i = 0; i < 20000; ++i) {
    auto* const block = static_cast<char*>(arena->Allocate(8 + i % 200));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
    block[0] = static_cast<char>(i);
    blocks.push_back(block);
  }
  for (int i = 0; i < 20; ++i) ASSERT_NE(arena->Allocate(4096), nullptr);
  // Far fewer blocks from the allocator than from the arena.
  EXPECT_LT(allocator.served(), 100);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(blocks[i][0], static_cast<char>(i));
  arena->Delete();
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(allocator.refs(), 0u);
}

TEST(JsonArenaTest, ListedEntriesMoveIntoTheRoomOfRemovedOnes) {
  JsonArena* arena = JsonArena::Create(nullptr);
  ASSERT_NE(arena, nullptr);
  int values[5];
  std::uint32_t places[5];
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(arena->Reserve());
    places[i] = arena->Add(&values[i]);
  }
  EXPECT_EQ(arena->Remove(places[1]), &values[4]);  // the last moved into place 1
  EXPECT_EQ(arena->Remove(places[1]), &values[3]);
  EXPECT_EQ(arena->Remove(2), nullptr);  // the last one itself
  std::vector<void*> listed;
  arena->ForEachListed([&](void* value) { listed.push_back(value); });
  EXPECT_EQ(listed, (std::vector<void*>{&values[0], &values[3]}));
  arena->Delete();
}

// The values of a document read by the parser go with its top value,
// whatever happened to them after the parse.
TEST(JsonDocumentTest, EditedValuesGoWithTheDocument) {
  BudgetAllocator allocator;
  JsonSlot top = nullptr;
  ASSERT_EQ(ParseJson(R"({"a":"short","b":[1,2],"c":{"d":"x"}})", &allocator, &top), 0);
  JsonSlot* slot = nullptr;
  ASSERT_EQ(top->GetChild("a", &slot), 0);
  // A text grown past the room a string has in place.
  (*slot)->AsScalar()->text().assign(std::string(100, 'g'));
  // A value replaced, one removed, new ones added.
  ASSERT_EQ(top->GetChild("b", &slot), 0);
  (*slot)->Destroy();
  *slot = JsonScalar::Create(top->memory(), std::string(50, 'r'), ScalarKind::kString);
  ASSERT_EQ(top->RemoveChild("c"), 0);
  for (int i = 0; i < 50; ++i) {
    JsonSlot* added = nullptr;
    ASSERT_EQ(top->AddChild("n" + std::to_string(i), &added), 0);
    JsonArray* array = JsonArray::Create(top->memory());
    ASSERT_NE(array, nullptr);
    *added = array;
    *array->Append() = JsonScalar::Create(top->memory(), std::string(i, 'e'), ScalarKind::kString);
  }
  EXPECT_EQ(Written(top, kCompact).substr(0, 14), R"({"a":"gggggggg)");
  top->Destroy();
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(allocator.refs(), 0u);
}

// Texts come from the allocator, not from the arena: a copy of one keeps
// working after its document is gone.
TEST(JsonDocumentTest, ACopyOfATextOutlivesItsDocument) {
  BudgetAllocator allocator;
  JsonSlot top = nullptr;
  ASSERT_EQ(ParseJson(R"(["a text longer than a string holds in place"])", &allocator, &top), 0);
  string_t copy(top->AsArray()->SlotAt(0)[0]->AsScalar()->text());
  top->Destroy();
  EXPECT_EQ(copy.view(), "a text longer than a string holds in place");
  copy.append(" and more");
  EXPECT_EQ(copy.view(), "a text longer than a string holds in place and more");
  EXPECT_EQ(copy.allocator(), &allocator);
}

}  // namespace
}  // namespace zun::json
