#include "platform/proxydetect/local_address.h"

#include <gtest/gtest.h>

namespace zun::platform {
namespace {

TEST(LocalAddress, Table) {
  struct Case {
    const char* host;
    bool local;
    const char* reason;
  };
  const Case cases[] = {
      {"127.0.0.1", true, "loopback IPv4 address"},
      {"::1", true, "loopback IPv6 address"},
      {"::", false, "unspecified IPv6 address"},
      // Inside lo's 127.0.0.0/8. (Whether an outside address is local depends on
      // the machine; the proxy tests show it in the network sandbox.)
      {"127.0.0.9", true, "address belongs to 'lo' adapter network area"},
      {"0.0.0.0", false, "INADDR_ANY or INADDR_NONE address."},
      {"255.255.255.255", false, "INADDR_ANY or INADDR_NONE address."},
      {"", false, "can't resolve address"},
  };
  for (const Case& c : cases) {
    const LocalAddressAnswer answer = TestLocalAddress(c.host);
    EXPECT_EQ(answer.local, c.local) << c.host;
    EXPECT_EQ(answer.reason, c.reason) << c.host;
  }
}

}  // namespace
}  // namespace zun::platform
