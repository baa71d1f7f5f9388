// One finished tree queried from 8 threads at once: every thread sees the
// same answers, and the tree's reference count survives the traffic.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "format_recognizer/category_tree/tests/tree_testing.h"

namespace zun::format_recognizer::testing {
namespace {

class CategoryTreeThreadsTest : public TreeTest {};

TEST_F(CategoryTreeThreadsTest, EightThreadsQueryOneTree) {
  std::string body;
  // Categories 2 to 39 hang directly under the root, which gives the 38 subcategories checked
  // below. Format ids start at 1020, clear of the category ids.
  for (int c = 2; c < 40; ++c) {
    body += "<category id='" + std::to_string(c) + "' name='c" + std::to_string(c) + "'>";
    for (int f = 0; f < 5; ++f)
      body += "<format id='" + std::to_string(1000 + c * 10 + f) + "' name='f' extensions='a;b'/>";
    // Each category also refers to the first format of another one: c = 2 gives 3 % 38 + 2 = 5, so
    // format 1050, and c = 39 wraps to 4, so 1040. The targets are all different, so every first
    // format ends up in exactly two categories.
    body += "<format_ref id='" + std::to_string(1000 + ((c + 1) % 38 + 2) * 10) + "'/></category>";
  }
  TreePtr tree = Build("<data_formats><categories_tree>" + body + "</categories_tree></data_formats>");
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the counters need no lock.
  std::vector<int> mismatches(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        tree->AddRef();
        std::vector<CategoryInfo> subcategories;
        if (tree->GetSubcategories(1, &subcategories) != 0 || subcategories.size() != 38)
          ++mismatches[t];
        for (int c = 2; c < 40; ++c) {
          std::vector<FormatInfo> formats;
          CategoryInfo parent;
          FullFormatRecord full;
          // Five formats of its own and one reference make six.
          if (tree->GetFormats(c, &formats) != 0 || formats.size() != 6) ++mismatches[t];
          if (tree->GetParentCategory(c, &parent) != 0 || parent.id != 1) ++mismatches[t];
          if (tree->LookupFullFormat(1000 + c * 10, &full) != 0 || full.extensions.size() != 2 ||
              full.categories.size() != 2)
            ++mismatches[t];
        }
        tree->Release();
      }
    });
  }
  // The counters may be read only after every thread has ended.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace zun::format_recognizer::testing
