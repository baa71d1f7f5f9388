// Test helper: a URL normalizer made through its factory over the test
// services.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "network_services/source/url_normalizer/normalizer.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::url_normalizer::testing {

class NormalizerHarness {
 public:
  NormalizerHarness() {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(GetUrlNormalizerFactory(class_ids::kUrlNormalizer, &factory), 0);
    EXPECT_EQ(factory->CreateInstance(&services, IUrlNormalizerWithOptions::kIid,
                                      reinterpret_cast<void**>(&normalizer)),
              0);
  }
  ~NormalizerHarness() {
    if (normalizer) normalizer->Release();
  }
  NormalizerHarness(const NormalizerHarness&) = delete;
  NormalizerHarness& operator=(const NormalizerHarness&) = delete;

  // The narrow form of `mode`, or nothing when the normalizer refused.
  std::optional<std::string> Normalize(std::string_view url,
                                       std::uint32_t mode = url_modes::kTechnical,
                                       std::uint32_t options = url_options::kDefault) {
    const UrlBytes input{url.data(), static_cast<std::uint32_t>(url.size())};
    string_t out;
    if (Failed(normalizer->Normalize(&input, &mode, options, &out))) return std::nullopt;
    return std::string(out.view());
  }

  zun::testing::TestLocator services;
  IUrlNormalizerWithOptions* normalizer = nullptr;
};

}  // namespace zun::network_services::url_normalizer::testing
