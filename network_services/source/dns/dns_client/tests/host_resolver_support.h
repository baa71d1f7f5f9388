// Test helper: a HostResolver made through the DNS client's factory over the
// test services, and what one resolution gave.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network_services/source/dns/dns_client/host_resolver.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::dns::testing {

// `ttl` starts at 0, so a 0xFFFFFFFF found in it was written by the resolver.
struct Resolution {
  result_t result = 0;
  std::vector<std::string> addresses;
  std::uint32_t ttl = 0;
};

// Owns one reference to the resolver and gives it back in the destructor body, before the member
// `services` is destroyed. Copying is disabled because two copies would release the same reference
// twice.
class ResolverHarness {
 public:
  ResolverHarness() {
    IObjectFactory* factory = nullptr;
    // An ASSERT cannot be used in a constructor, so a failure is only recorded and `resolver`
    // stays null.
    EXPECT_EQ(GetDnsClientFactory(class_ids::kHostResolver, &factory), 0);
    if (factory) {
      EXPECT_EQ(factory->CreateInstance(&services, IHostResolver::kIid,
                                        reinterpret_cast<void**>(&resolver)),
                0);
    }
  }
  ~ResolverHarness() {
    if (resolver) resolver->Release();
  }
  ResolverHarness(const ResolverHarness&) = delete;
  ResolverHarness& operator=(const ResolverHarness&) = delete;

  Resolution Resolve(const std::string& host, std::uint32_t timeout_ms = 2000) {
    Resolution out;
    std::vector<string_t> addresses;
    // The length is passed explicitly, so a zero byte inside `host` reaches the resolver instead
    // of ending the name.
    out.result = resolver->ResolveHost(string_t(host.c_str(), static_cast<std::uint32_t>(host.size())),
                                       timeout_ms, &addresses, &out.ttl);
    for (const string_t& a : addresses) out.addresses.emplace_back(a.view());
    return out;
  }

  // Whether a trace line holds `text`.
  bool Traced(const std::string& text) const {
    // A substring is enough, which lets tests leave out addresses and times that vary.
    for (const auto& line : services.tracer.lines()) {
      if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Trace() const {
    std::string all;
    for (const auto& line : services.tracer.lines()) all += line.text + "\n";
    return all;
  }

  zun::testing::TestLocator services;
  IHostResolver* resolver = nullptr;
};

}  // namespace zun::network_services::dns::testing
