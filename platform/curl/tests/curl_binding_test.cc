#include "platform/curl/curl_binding.h"

#include <gtest/gtest.h>

namespace zun::platform {
namespace {

TEST(CurlBinding, LoadsOnceAndServesTransfers) {
  ASSERT_EQ(LoadCurl(), 0u);
  EXPECT_EQ(LoadCurl(), 0u);
  CURL* easy = Curl().curl_easy_init();
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ(Curl().curl_easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
  Curl().curl_easy_cleanup(easy);
  EXPECT_STREQ(Curl().curl_easy_strerror(CURLE_OK), "No error");
}

}  // namespace
}  // namespace zun::platform
