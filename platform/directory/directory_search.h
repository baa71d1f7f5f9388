// A search of a directory domain over LDAP (the directory search interface
// of the original platform), on OpenLDAP's libldap, which is loaded at run
// time when the first search opens (ldap_binding.h).
//
// Results are COM-style: 0 success, 0x00005012 "no more rows", and failures
// of the Win32 facility (0x8007xxxx) that carry the Win32 number of the LDAP
// error: 87 for a bad domain or filter, 8250 for a server that cannot be
// reached, 1326 for a refused bind, 5 for refused access, 8 for memory, 1460
// for a time-out, 8240 for a missing base, 8341 for any other; and 50 when
// libldap cannot be loaded, 127 when it lacks a function the search calls.
//
// The search reads the whole subtree below the domain's naming context
// (the root DSE's defaultNamingContext, else its first namingContexts),
// page by page with the paged-results control; the next page is fetched when
// the rows of one run out, so there is never a "busy" answer to wait out.
// One thread uses a search at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zun::platform {

using DirectoryResult = std::int32_t;

inline constexpr DirectoryResult kDirectoryOk = 0;
inline constexpr DirectoryResult kDirectoryNoMoreRows = 0x00005012;
inline constexpr DirectoryResult kDirectoryColumnNotSet = static_cast<std::int32_t>(0x80005010);
inline constexpr DirectoryResult DirectoryFailure(std::uint32_t win32_error) {
  return static_cast<std::int32_t>(0x80070000u | (win32_error & 0xFFFF));
}

// The kinds of column values (ADSTYPE).
inline constexpr std::uint32_t kAdsTypeCaseIgnoreString = 3;
inline constexpr std::uint32_t kAdsTypeOctetString = 8;

struct DirectoryColumn {
  std::uint32_t type = 0;
  // kAdsTypeOctetString: the bytes; text kinds: UTF-16.
  std::vector<std::uint8_t> bytes;
  std::u16string text;
};

// A domain the search accepts: a host name (labels of letters, digits and
// "-" joined by dots), an IPv4 address or a bracketed IPv6 address, with an
// optional ":port" (1 to 65535). Anything else would change the URL the
// search connects to.
bool IsValidDirectoryDomain(std::string_view domain);

// `filter` in the form LDAP servers parse (RFC 4515). The directory search
// interface also takes a negation of a bare item, "(!attr=value)", which a
// server refuses as a bad filter: it becomes "(!(attr=value))". Everything
// else is left as it is.
std::string ToLdapFilter(std::string_view filter);

class DirectorySearch {
 public:
  virtual ~DirectorySearch() = default;

  // Connects to "ldap://<domain>" and binds: SASL GSSAPI when a Kerberos
  // ticket cache exists (KRB5CCNAME, else /tmp/krb5cc_<uid>), anonymously
  // otherwise. DirectoryFailure(87) for a domain IsValidDirectoryDomain
  // refuses, without connecting; 50 or 127 as LoadLdap answers.
  static DirectoryResult Open(std::string_view domain, std::unique_ptr<DirectorySearch>* out);

  // Subtree scope is the only one served; the page size is that of the
  // paged-results control (1 to 1000).
  virtual DirectoryResult SetPageSize(std::uint32_t rows) = 0;
  // Starts the search: `filter` (UTF-8, through ToLdapFilter) over the
  // naming context, asking for `attributes`.
  virtual DirectoryResult Execute(const std::string& filter,
                                  const std::vector<std::string>& attributes) = 0;
  // The first row (the search starts over) or the next one.
  virtual DirectoryResult GetFirstRow() = 0;
  virtual DirectoryResult GetNextRow() = 0;
  // The first value of `name` in the current row: objectSid as octets, any
  // other attribute as case-ignore text. kDirectoryColumnNotSet when the row
  // has no value of it.
  virtual DirectoryResult GetColumn(const std::string& name, DirectoryColumn* column) = 0;
  // The Win32 number of the last extended error (ADsGetLastError): 0, as
  // the search never leaves the directory busy.
  virtual std::uint32_t LastError() const = 0;
};

}  // namespace zun::platform
