/*
 * Checks the parser on literal texts, then the whole path from the setting to the result on a
 * temporary file. The second test rewrites and deletes that file between calls and restores the
 * system's path at the end, since the setting is shared by the whole process.
 */
#include "platform/resolvconf/resolvconf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

TEST(ResolvConf, ReadsIPv4ServersInOrderAndTheDomain) {
  const struct {
    const char* text;
    std::vector<std::string> servers;
    std::string domain;
  } kCases[] = {
      {"nameserver 10.0.0.1\nnameserver\t10.0.0.2 # second\n", {"10.0.0.1", "10.0.0.2"}, ""},
      // IPv6 servers, junk and short forms are skipped; comments are not lines.
      {"nameserver ::1\nnameserver 1.2.3\nnameserver bogus\n; nameserver 9.9.9.9\n"
       "#nameserver 8.8.8.8\n nameserver 7.7.7.7\nnameserver 10.0.0.3\n",
       {"10.0.0.3"},
       ""},
      {"search a.test b.test\nnameserver 10.0.0.1\n", {"10.0.0.1"}, "a.test"},
      // The last of search and domain wins, as for the system's resolver.
      {"domain d.test\nsearch s.test x.test\n", {}, "s.test"},
      {"search s.test\ndomain d.test\r\n", {}, "d.test"},
      {"", {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const NetworkParams params = ParseResolvConf(c.text);
    EXPECT_EQ(params.dns_servers, c.servers);
    EXPECT_EQ(params.domain, c.domain);
  }
}

TEST(ResolvConf, ReadsTheFileOfTheSetting) {
  const std::string path = ::testing::TempDir() + "resolvconf_test.conf";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(path) << "nameserver 192.0.2.53\nsearch corp.test\n";
  SetResolvConfPath(path);
  EXPECT_EQ(ResolvConfPath(), path);
  NetworkParams params;
  EXPECT_EQ(GetNetworkParams(params), kErrorSuccess);
  EXPECT_EQ(params.dns_servers, std::vector<std::string>{"192.0.2.53"});
  EXPECT_EQ(params.domain, "corp.test");

  // Opening for output empties the file, so the server of the first version is gone and only the
  // domain is left.
  std::ofstream(path) << "search only.test\n";
  EXPECT_EQ(GetNetworkParams(params), kErrorNoData);
  EXPECT_EQ(params.domain, "only.test");
  std::remove(path.c_str());
  EXPECT_EQ(GetNetworkParams(params), kErrorNoData);
  SetResolvConfPath({});
  EXPECT_EQ(ResolvConfPath(), "/etc/resolv.conf");
}

}  // namespace
}  // namespace zun::platform
