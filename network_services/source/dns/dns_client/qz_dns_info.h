// One resolution of the DNS client, on the caller's thread.
//
// A numeric host is answered at once. Otherwise every DNS server of the
// resolv.conf (the first 64) gets a UDP socket connected to its port 53, an
// A query and then an AAAA query; one wait over all sockets takes the
// answers as they come, within the time budget (the time-out less 5 ms).
// The first server that has had both queries answered, one of them with
// success, ends the resolution. Trace lines begin with
// "dnsclnt\tQzDnsInfo::" and go to the tracer given (none when null).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "network_services/source/dns/dns_client/dns_server_record.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/string.h"
#include "platform/time/monotonic_clock.h"
#include "zun/rtl/trace.h"

namespace zun::network_services::dns {

// What Resolve answers besides 0 (Win32 and Windows Sockets numbers).
inline constexpr std::uint32_t kResolveNoMemory = 8;
inline constexpr std::uint32_t kResolveNoServer = 232;
inline constexpr std::uint32_t kResolveBadName = 10022;
inline constexpr std::uint32_t kResolveNotFound = 11001;

class QzDnsInfo {
 public:
  // The tick source measures the budget (the process's clock unless a test
  // gives its own). `ttl` becomes 0xFFFFFFFF.
  QzDnsInfo(std::vector<string_t>& addresses, std::uint32_t& ttl, ITracer* tracer,
            std::uint32_t timeout_ms,
            platform::TickSource& ticks = platform::SystemTickSource());
  QzDnsInfo(const QzDnsInfo&) = delete;
  QzDnsInfo& operator=(const QzDnsInfo&) = delete;

  // 0 with the addresses found; 11001 when none was found or no server
  // answered in time; 232 without a DNS server; 10022 for a name that
  // cannot be asked (refused before anything is sent); 8 without memory;
  // another Win32 number when resolv.conf cannot be read.
  std::uint32_t Resolve(std::string_view host);

  // Milliseconds since construction.
  std::uint64_t ElapsedMs() noexcept;

 private:
  std::uint32_t GetDnsServer();
  std::uint32_t QueryServers();
  std::uint32_t HarvestInfo();
  std::uint32_t AskServer(DnsServerRecord& record, std::size_t length, std::uint32_t remaining,
                          std::size_t& received);
  std::uint32_t AskServerImpl(DnsServerRecord& record, std::size_t length,
                              std::uint32_t remaining, std::size_t& received);
  // A datagram with the ID of the record's query: 0 and its length; 997
  // while none has come.
  std::uint32_t ReceiveResponse(DnsServerRecord& record, std::size_t& received);
  std::uint32_t ParseResponse(DnsServerRecord& record, std::size_t received);
  void WaitForQueries();

  std::vector<string_t>& addresses_;
  std::uint32_t& ttl_;
  InterfacePtr<ITracer> tracer_;
  std::string_view host_;
  platform::MonotonicClock clock_;
  std::uint64_t start_;
  std::uint32_t timeout_;
  std::vector<std::string> servers_;
  std::vector<DnsServerRecord> records_;
};

}  // namespace zun::network_services::dns
