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

// The values of a document read by the parser go with its top value,
// whatever happened to them after the parse.
TEST(JsonDocumentTest, EditedValuesGoWithTheDocument) {
  BudgetAllocator allocator;
  JsonSlot top = nullptr;
  ASSERT_EQ(ParseJson(R"({"a":"short","b":[1,2],"c":{"d":"x"}})", &allocator, &top), 0);
  JsonSlot* slot = nullptr;
  ASSERT_EQ(top->GetChild("a", &slot), 0);
  // A text grown past its block.
  ASSERT_EQ((*slot)->AsScalar()->SetText(std::string(100, 'g')), 0);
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

// Texts live in the arena too, the long ones in blocks of their own; a text
// may be set from a part of itself.
TEST(JsonDocumentTest, TextsOfEverySizeGoWithTheDocument) {
  BudgetAllocator allocator;
  const std::string long_text(3 * JsonArena::kLargestBlock, 'l');
  JsonSlot top = nullptr;
  ASSERT_EQ(ParseJson("[\"" + long_text + "\", \"a text of its own\", 12]", &allocator, &top), 0);
  JsonScalar* const first = top->AsArray()->SlotAt(0)[0]->AsScalar();
  JsonScalar* const second = top->AsArray()->SlotAt(1)[0]->AsScalar();
  EXPECT_EQ(first->text(), long_text);
  EXPECT_EQ(first->text().data()[long_text.size()], '\0');
  ASSERT_EQ(second->SetText(second->text().substr(2, 4)), 0);
  EXPECT_EQ(second->text(), "text");
  ASSERT_EQ(first->SetText(first->text().substr(1)), 0);
  EXPECT_EQ(first->text().size(), long_text.size() - 1);
  ASSERT_EQ(first->SetText({}), 0);
  EXPECT_EQ(first->text(), "");
  EXPECT_EQ(first->text().data()[0], '\0');
  EXPECT_EQ(Written(top, kCompact), R"(["","text",12])");
  top->Destroy();
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(allocator.refs(), 0u);
}

}  // namespace
}  // namespace zun::json
