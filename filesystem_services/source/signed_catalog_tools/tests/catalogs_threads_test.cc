// Lookups on several threads while the catalog they find is replaced again
// and again: each meets the old catalog or the new one, whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/authenticode/signature_processor.h"
#include "filesystem_services/source/signed_catalog_tools/signed_catalog_tools.h"
#include "filesystem_services/source/signed_catalog_tools/tests/catalog_files.h"
#include "platform/trust/trust_settings.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services::signed_catalog_tools {
namespace {

// One writer swaps the file behind the category "image" between a catalog that lists the digest
// and one that does not, while four readers look the digest up. A reader that met a half-written
// file would get some other pair of result and flags.
TEST(CatalogsThreadsTest, LookupsMeetTheOldCatalogOrTheNewOne) {
  ZUN_REQUIRE_SIGNING_TOOLS();
  const CatalogFiles& files = GetCatalogFiles();
  ASSERT_TRUE(files.ok);
  testing::TempDir catalogs;
  zun::platform::SetTrustDirectory(testing::GetTrustFixture().Path("trust"));
  zun::platform::SetCatalogDirectory(catalogs.path());
  const std::string image = files.dir.Path("image.cat");
  // Registered before any thread starts, so the first lookups already have a catalog to find.
  ASSERT_EQ(platform::RegisterCatalog(std::u16string(image.begin(), image.end()).c_str(), u"image"), 0);

  constexpr int kReaders = 4;
  constexpr int kLookups = 40;
  std::atomic<int> bad{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.emplace_back([&] {
      // One locator for each thread, so the readers share no tracer.
      zun::testing::TestLocator locator;
      for (int i = 0; i < kLookups; ++i) {
        VerificationParams2 params;
        VerificationResults2 results;
        VerificationData data(&params, &results);
        authenticode::SignatureProcessor processor(&locator);
        const result_t r = processor.FindHashInCatalogs(nullptr, files.digest.data(),
                                                        static_cast<std::uint32_t>(files.digest.size()), wstring_t(),
                                                        data);
        // Result and flags must fit together: 0 with 0x105 while image.cat lies there, 1 with 0
        // while other.cat does. A mixed pair such as 0 with 0 counts as bad.
        const bool listed = r == 0 && results.flags == 0x105;
        const bool unlisted = r == 1 && results.flags == 0;
        if (!listed && !unlisted) ++bad;
        // Keeps the collected lines from growing over the 40 lookups.
        locator.tracer.Clear();
      }
    });
  }
  std::thread writer([&] {
    const std::string names[2] = {files.dir.Path("other.cat"), files.dir.Path("image.cat")};
    // Even rounds write other.cat and odd ones image.cat, so round 19, the last, leaves the
    // listing catalog in place.
    for (int i = 0; i < 20; ++i) {
      const std::u16string wide(names[i % 2].begin(), names[i % 2].end());
      if (platform::RegisterCatalog(wide.c_str(), u"image") != 0) ++bad;
    }
    done = true;
  });
  writer.join();
  // All threads must have ended before the directories are changed below and the locals they refer
  // to go away.
  for (std::thread& reader : readers) reader.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(bad.load(), 0);
  zun::platform::SetCatalogDirectory("");
  zun::platform::SetTrustDirectory("");
}

}  // namespace
}  // namespace zun::filesystem_services::signed_catalog_tools
