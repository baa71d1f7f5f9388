/*
 * Looks a name up at several DNS servers at once from a single thread. Resolve settles numeric and
 * unaskable names itself, then GetDnsServer fills servers_, QueryServers opens a socket per
 * server, and HarvestInfo runs the loop that sends, waits and parses until a server is done, none
 * is left or the time is up. Each DnsServerRecord carries its server's state between turns of that
 * loop, and its one buffer holds first the query and then the response. Addresses and TTL go
 * straight into the caller's variables, which must outlive the object.
 */
#include "network_services/source/dns/dns_client/qz_dns_info.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "network_services/source/dns/dns_client/dns_answer.h"
#include "platform/errors/socket_error.h"
#include "platform/errors/win32_error.h"
#include "platform/random/random.h"
#include "platform/resolvconf/resolvconf.h"
#include "platform/socket/numeric_host.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::network_services::dns {
namespace {

constexpr const char* kPrefix = "dnsclnt\tQzDnsInfo::";
constexpr std::uint16_t kDnsPort = 53;
// One wait covers at most this many servers; further ones are not asked.
constexpr std::size_t kMaxServers = 64;
// Shorter time-outs are raised to this, 0 included.
constexpr std::uint32_t kMinTimeout = 20;
constexpr std::uint32_t kBudgetMargin = 5;
// AskServer sends nothing with less time left.
constexpr std::uint32_t kMinSendTime = 20;
// Datagrams with a foreign ID read in one go before the budget is looked
// at again.
constexpr int kMaxForeignDatagrams = 64;
constexpr std::uint32_t kNoTtl = 0xFFFFFFFFu;

#define ZUN_DNS_TRACE(level) ZUN_TRACE(tracer_.get(), level) << kPrefix
#define ZUN_DNS_ERROR ZUN_DNS_TRACE(::zun::trace_level::kError)
#define ZUN_DNS_INFO ZUN_DNS_TRACE(::zun::trace_level::kLifecycle)

}  // namespace

// start_ reads clock_, and members are initialized in the order of their declaration: clock_ has
// to stay declared ahead of start_.
QzDnsInfo::QzDnsInfo(std::vector<string_t>& addresses, std::uint32_t& ttl, ITracer* tracer,
                     std::uint32_t timeout_ms, platform::TickSource& ticks)
    : addresses_(addresses),
      ttl_(ttl),
      tracer_(tracer),
      clock_(ticks),
      start_(clock_.Now()),
      timeout_(std::max(timeout_ms, kMinTimeout)) {
  ttl_ = kNoTtl;
}

std::uint64_t QzDnsInfo::ElapsedMs() noexcept { return clock_.Now() - start_; }

std::uint32_t QzDnsInfo::Resolve(std::string_view host) {
  addresses_.clear();
  // A view, read again for each query: the caller's text must last until Resolve returns.
  host_ = host;
  if (platform::ParseNumericHost(host) != platform::NumericHost::kNone) {
    ttl_ = kNoTtl;
    addresses_.emplace_back(host);
    return 0;
  }
  // A name that cannot be asked is refused before any server is looked at.
  DnsServerRecord probe;
  // ID 0 will do: the probe is built to test the name and is never sent.
  if (BuildQuery(host, kTypeA, 0, probe.buffer, probe.question) == 0) return kResolveBadName;
  if (std::uint32_t r = GetDnsServer(); r != 0) return r;
  if (std::uint32_t r = QueryServers(); r != 0) return r;
  // A 0 from QueryServers means a response was parsed, not that it held an address; an empty list
  // still gives 11001.
  return addresses_.empty() ? kResolveNotFound : 0;
}

std::uint32_t QzDnsInfo::GetDnsServer() {
  platform::NetworkParams params;
  const std::uint32_t r = platform::GetNetworkParams(params);
  if (r == platform::kErrorNoData) {
    ZUN_DNS_ERROR << "GetDnsServer GetNetworkParams returns no DNS servers";
    return kResolveNoServer;
  }
  if (r != 0) {
    ZUN_DNS_ERROR << "GetNetworkParams returns error:" << r;
    return r;
  }
  servers_ = std::move(params.dns_servers);
  return 0;
}

std::uint32_t QzDnsInfo::QueryServers() {
  if (servers_.empty()) return kResolveNoServer;
  const std::size_t count = std::min(servers_.size(), kMaxServers);
  // With the room set aside first, no record, with its open socket and 512-byte buffer, has to
  // move as others are added.
  records_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    ZUN_DNS_INFO << "DNS server: " << servers_[i];
    DnsServerRecord& record = records_.emplace_back();
    servers_[i].copy(record.address, sizeof record.address - 1);
    if (record.socket.Open() != 0) {
      ZUN_DNS_ERROR << "Cannot create socket - try to resolve with existing ones";
      // The servers after this one are not tried: if the second of three fails, the first alone is
      // asked.
      records_.pop_back();
      break;
    }
  }
  if (records_.empty()) return kResolveNoServer;
  ZUN_DNS_INFO << "We have " << static_cast<std::uint32_t>(records_.size()) << " DNS servers";
  const std::uint32_t r = HarvestInfo();
  if (r != 0) {
    ZUN_DNS_ERROR << "HarvestInfo return " << r;
  }
  return r;
}

// Two phases share one loop. While current is below n, the turn sends to that server; at n, it
// waits for whichever socket has a datagram. With two servers the first pass goes 0, 1, 2; after
// that an A answer sets current to its sender, which gets its AAAA query before current returns to
// n. The result is 0 once a response has been parsed with 0, even if time runs out later.
std::uint32_t QzDnsInfo::HarvestInfo() {
  const std::size_t n = records_.size();
  std::uint32_t result = kResolveNotFound;
  const std::uint32_t budget = timeout_ > kBudgetMargin ? timeout_ - kBudgetMargin : timeout_;
  std::size_t active = n;
  std::size_t current = 0;
  bool sequential = true;
  bool done = false;
  if (n == 0) return result;
  auto advance = [&] {
    if (sequential) {
      if (++current == n) sequential = false;
    } else {
      current = n;
    }
  };
  while (active > 0 && !done) {
    const std::uint64_t elapsed = ElapsedMs();
    // Also keeps the subtraction below from wrapping around.
    if (elapsed >= budget) break;
    const auto remaining = static_cast<std::uint32_t>(budget - elapsed);
    std::uint32_t status;
    std::size_t received = 0;
    if (current < n) {
      DnsServerRecord& record = records_[current];
      ZUN_DNS_INFO << "Send query to " << record.address;
      const std::uint16_t type = record.nextQuery == kNextA ? kTypeA : kTypeAaaa;
      // A fresh random ID for each query lets ReceiveResponse tell its answer from late ones. The
      // record's buffer can be reused here because a server has one query open at a time.
      const std::size_t length =
          BuildQuery(host_, type, platform::Random16(), record.buffer, record.question);
      status = length == 0 ? platform::kWsaInvalidArgument
                           : AskServer(record, length, remaining, received);
    } else {
      platform::UdpSocket* waiting[kMaxServers];
      // A null keeps the place of a server with nothing pending, so that index counts in records_
      // as well.
      for (std::size_t i = 0; i < n; ++i)
        waiting[i] = records_[i].receivePending ? &records_[i].socket : nullptr;
      std::size_t index = 0;
      const std::uint32_t wait = platform::WaitForDatagram({waiting, n}, remaining, index);
      if (wait == platform::kWaitTimedOut) {
        ZUN_DNS_INFO << "Timeout exhausted";
        break;
      }
      if (wait != 0) {
        ZUN_DNS_ERROR << "Wait failed: " << wait;
        break;
      }
      DnsServerRecord& record = records_[index];
      record.receivePending = false;
      status = ReceiveResponse(record, received);
      if (status == platform::kWsaIoPending) {
        record.receivePending = true;
        continue;
      }
      if (status != 0) {
        --active;
        record.nextQuery = kFinished;
        // With the A query answered and the AAAA receive failing, what the A query gave is enough
        // to end; with no answer yet, the other servers go on.
        done = record.answered > 0;
        ZUN_DNS_INFO << "Unrecoverable error in communication with " << record.address
                     << ", error " << status;
        continue;
      }
      current = index;
    }

    DnsServerRecord& record = records_[current];
    if (status == 0) {
      ZUN_DNS_INFO << "Process response from " << record.address;
      if (ParseResponse(record, received) == 0) {
        ++record.answered;
        result = 0;
      }
      // Goes on after a refused response too: an A query that got SERVFAIL is still followed by
      // AAAA.
      ++record.nextQuery;
    } else if (status == platform::kWsaTimedOut) {
      ZUN_DNS_INFO << "Timeout exhausted";
      break;
    } else if (status != platform::kWsaIoPending) {
      record.nextQuery = kFinished;
      ZUN_DNS_INFO << "Unrecoverable error in communication with " << record.address << ", error "
                   << status;
    }
    if (record.nextQuery >= kFinished) {
      --active;
      // A server that refused both queries has answered at 0 and leaves the decision to the
      // others.
      done = record.answered > 0;
      ZUN_DNS_INFO << "Finished processing of " << record.address;
      advance();
    } else if (status != 0) {
      advance();
    }
    // Else the A query was answered here and now: the AAAA query goes to the
    // same server next.
  }
  // Servers still active may have a receive open, so the sockets are closed before the return.
  if (active > 0) WaitForQueries();
  return result;
}

std::uint32_t QzDnsInfo::AskServer(DnsServerRecord& record, std::size_t length,
                                   std::uint32_t remaining, std::size_t& received) {
  if (remaining < kMinSendTime) {
    ZUN_DNS_ERROR << "AskServer, no time to send request, oprationTimeout:" << remaining
                  << " timeoutValue:" << timeout_ << ", elapsed:" << ElapsedMs();
    return platform::kWsaTimedOut;
  }
  return AskServerImpl(record, length, remaining, received);
}

std::uint32_t QzDnsInfo::AskServerImpl(DnsServerRecord& record, std::size_t length,
                                       std::uint32_t remaining, std::size_t& received) {
  // The connected socket takes datagrams from the server's address and port
  // 53 only; its source port is a random ephemeral one.
  std::uint32_t error = 0;
  // Connected once: the AAAA query uses the socket of the A query as it is.
  if (!record.socket.connected()) error = record.socket.Connect(record.address, kDnsPort);
  if (error == 0) error = record.socket.Send(record.buffer, length);
  if (error != 0) {
    ZUN_DNS_ERROR << "AskServerImpl, error send request to " << record.address
                  << "(QuerySize=" << static_cast<std::uint32_t>(length)
                  << ", timeout=" << remaining << ") error: " << error;
    return error;
  }
  const std::uint32_t status = ReceiveResponse(record, received);
  if (status == platform::kWsaIoPending) {
    record.receivePending = true;
  } else if (status != 0) {
    ZUN_DNS_ERROR << "AskServerImpl, error receive response from " << record.address
                  << "(timeout=" << remaining << ") error: " << status;
  }
  return status;
}

std::uint32_t QzDnsInfo::ReceiveResponse(DnsServerRecord& record, std::size_t& received) {
  for (int foreign = 0; foreign < kMaxForeignDatagrams; ++foreign) {
    const std::uint32_t status = record.socket.Receive(record.buffer, sizeof record.buffer, received);
    if (status != 0) return status;
    // Late answers to an earlier query, and guesses, are passed over.
    if (CarriesId({record.buffer, received}, record.question.id)) return 0;
  }
  // Reported as pending, though more may be queued: HarvestInfo checks the budget and then comes
  // back through its wait, so a stream of foreign IDs cannot hold the loop past its time.
  return platform::kWsaIoPending;
}

// An exception ends here and gives 0, so HarvestInfo counts the response as answered and moves to
// the next query; Resolve then gives 11001 if no address came at all.
std::uint32_t QzDnsInfo::ParseResponse(DnsServerRecord& record, std::size_t received) {
  try {
    const result_t r =
        ParseAnswer({record.buffer, received}, record.question, {addresses_, ttl_}, tracer_.get());
    if (r != 0 && r != static_cast<result_t>(kResolveNotFound)) {
      ZUN_DNS_ERROR << "ParseAnswer return " << r;
    }
    return static_cast<std::uint32_t>(r);
  } catch (const RuntimeError& e) {
    ZUN_DNS_ERROR << "HarvestInfo RuntimeError: " << e;
  } catch (const std::exception& e) {
    ZUN_DNS_ERROR << "HarvestInfo std::exception: " << e;
  } catch (...) {
    ZUN_DNS_ERROR << "HarvestInfo unknown exception";
  }
  return 0;
}

void QzDnsInfo::WaitForQueries() {
  // Closing a socket ends its receive: nothing is left to wait for.
  std::uint32_t pending = 0;
  for (DnsServerRecord& record : records_) {
    if (record.receivePending) ++pending;
    record.receivePending = false;
    record.socket.Close();
  }
  if (pending == 0) return;
  ZUN_DNS_INFO << "Waiting for " << pending << " pending queries";
  ZUN_DNS_INFO << "All async. queries has finished";
}

}  // namespace zun::network_services::dns
