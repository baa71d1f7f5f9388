/*
 * Answers name-service queries in two steps: Begin checks and records a query, and the first Next
 * runs it through the system's resolver. Run turns the whole answer into result sets, which Next
 * then hands out one at a time. A failure of the resolver is translated to a Windows Sockets
 * number and kept until Next reports it. Since that first Next blocks, and nothing here locks the
 * shared state, a lookup belongs to one thread at a time.
 */
#include "platform/nslookup/name_service_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <utility>

namespace zun::platform {
namespace {

// Called with non-zero codes only. No branch yields 0, which Next would take for success.
std::uint32_t LookupErrorFromEai(int eai) {
  switch (eai) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
      return kWsaNoData;
    case EAI_AGAIN:
      return kWsaTryAgain;
    case EAI_FAIL:
      return kWsaNoRecoveryLookup;
    default:
      return kWsaLookupFailure;
  }
}

}  // namespace

// The checks come before any write to `out`, so a refused query leaves an earlier one as it was.
// An embedded NUL is refused because the resolver would stop there and look up a shorter name.
std::uint32_t NameServiceLookup::Begin(NameServiceClass service_class, std::string_view name,
                                       NameServiceLookup& out) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return kWsaLookupInvalid;
  if (service_class == NameServiceClass::kHostAddressByInetString) {
    // inet_pton needs terminated text, which a string_view does not promise. The parsed bytes are
    // dropped, and Run parses the name again.
    const std::string text(name);
    unsigned char bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) != 1 && inet_pton(AF_INET6, text.c_str(), bytes) != 1)
      return kWsaLookupInvalid;
  }
  // Resetting every field lets an object that already ran be used for a new query.
  out.class_ = service_class;
  out.name_.assign(name);
  out.ran_ = false;
  out.failure_ = 0;
  out.sets_.clear();
  out.next_ = 0;
  return 0;
}

std::uint32_t NameServiceLookup::Run() {
  if (class_ == NameServiceClass::kHostAddressByInetString) {
    // Large and aligned enough for either family, and zeroed so that the port and the IPv6 scope
    // stay 0.
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, name_.c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, name_.c_str(), &v6->sin6_addr) == 1) {
      v6->sin6_family = AF_INET6;
      length = sizeof(sockaddr_in6);
    } else {
      return kWsaLookupInvalid;
    }
    char host[NI_MAXHOST];
    // With NI_NAMEREQD an address without a name is an error, answered as 11004; otherwise its
    // numeric text would come back as the host name.
    const int r = getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, host, sizeof host,
                              nullptr, 0, NI_NAMEREQD);
    if (r != 0) return LookupErrorFromEai(r);
    NameServiceResultSet set;
    set.has_instance_name = true;
    set.instance_name = host;
    sets_.push_back(std::move(set));
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = class_ == NameServiceClass::kDnsTypeAaaa ? AF_INET6 : AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int r = getaddrinfo(name_.c_str(), nullptr, &hints, &list);
  if (r != 0) return LookupErrorFromEai(r);
  for (const addrinfo* at = list; at; at = at->ai_next) {
    RemoteAddress address;
    if (at->ai_family == AF_INET) {
      address.family = kFamilyInet;
      // Only 4 of the 16 bytes are written; the rest keep their zero initialiser.
      std::memcpy(address.bytes, &reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr, 4);
    } else if (at->ai_family == AF_INET6) {
      address.family = kFamilyInet6;
      std::memcpy(address.bytes, &reinterpret_cast<const sockaddr_in6*>(at->ai_addr)->sin6_addr, 16);
    } else {
      continue;
    }
    NameServiceResultSet set;
    set.addresses.push_back(address);
    sets_.push_back(std::move(set));
  }
  // The sets hold copies of the addresses, so they outlive the list.
  freeaddrinfo(list);
  return 0;
}

// A failed lookup answers, say, 11004 once; the exchange leaves 10110 in `failure_`, which all
// later calls return without running the query again.
std::uint32_t NameServiceLookup::Next(NameServiceResultSet& set) {
  if (!ran_) {
    ran_ = true;
    failure_ = Run();
  }
  if (failure_ != 0) {
    // The failure is answered once, then the end.
    return std::exchange(failure_, kWsaNoMore);
  }
  if (next_ >= sets_.size()) return kWsaNoMore;
  // The set is moved out, so each one can be handed over only once.
  set = std::move(sets_[next_++]);
  return 0;
}

// The numbers must be translated because kFamilyInet6 is 23, while Linux has 10 for AF_INET6.
// `text` is left alone on failure.
std::uint32_t AddressToText(const RemoteAddress& address, std::string& text) {
  char buffer[INET6_ADDRSTRLEN];
  const int family = address.family == kFamilyInet    ? AF_INET
                     : address.family == kFamilyInet6 ? AF_INET6
                                                      : -1;
  if (family < 0 || !inet_ntop(family, address.bytes, buffer, sizeof buffer)) return kWsaLookupInvalid;
  text = buffer;
  return 0;
}

}  // namespace zun::platform
