#include "platform/directory/directory_search.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cstdlib>
#include <cstring>

#include "platform/directory/ldap_binding.h"
#include "zun/rtl/utf8.h"

namespace zun::platform {
namespace {

constexpr int kConnectSeconds = 10;
constexpr int kOperationSeconds = 30;
constexpr std::uint32_t kMaxPageSize = 1000;

DirectoryResult FromLdap(int rc) {
  switch (rc) {
    case LDAP_SUCCESS:
      return kDirectoryOk;
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
    case LDAP_UNAVAILABLE:
      return DirectoryFailure(8250);
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_AUTH_UNKNOWN:
    case LDAP_STRONG_AUTH_REQUIRED:
      return DirectoryFailure(1326);
    case LDAP_INSUFFICIENT_ACCESS:
      return DirectoryFailure(5);
    case LDAP_NO_MEMORY:
      return DirectoryFailure(8);
    case LDAP_TIMEOUT:
    case LDAP_TIMELIMIT_EXCEEDED:
      return DirectoryFailure(1460);
    case LDAP_NO_SUCH_OBJECT:
      return DirectoryFailure(8240);
    case LDAP_FILTER_ERROR:
    case LDAP_PARAM_ERROR:
    case LDAP_INVALID_SYNTAX:
      return DirectoryFailure(87);
    default:
      return DirectoryFailure(8341);
  }
}

bool IsLabelCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t label = 0;
  for (const char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (IsLabelCharacter(c) && ++label <= 63) {
    } else {
      return false;
    }
  }
  return label != 0;
}

bool IsIpv6Literal(std::string_view host) {
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  const std::string inner(host.substr(1, host.size() - 2));
  unsigned char address[16];
  return inet_pton(AF_INET6, inner.c_str(), address) == 1;
}

bool IsPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

bool HasTicketCache() {
  const char* name = std::getenv("KRB5CCNAME");
  std::string path;
  if (name && *name) {
    std::string_view cache(name);
    if (cache.rfind("FILE:", 0) == 0) {
      path = cache.substr(5);
    } else if (cache.find(':') != std::string_view::npos) {
      return true;  // a cache kept elsewhere than in a file
    } else {
      path = cache;
    }
  } else {
    path = "/tmp/krb5cc_" + std::to_string(::getuid());
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// GSSAPI takes the ticket from the cache and asks nothing of its own; any
// prompt is left to its default.
int TakeDefaults(LDAP*, unsigned, void*, void*) { return LDAP_SUCCESS; }

class LdapSearch final : public DirectorySearch {
 public:
  explicit LdapSearch(LDAP* ld) : ld_(ld) {}
  ~LdapSearch() override {
    FreePage();
    ForgetCookie();
    Ldap().ldap_unbind_ext_s(ld_, nullptr, nullptr);
  }

  DirectoryResult Bind() {
    int rc;
    if (HasTicketCache()) {
      rc = Ldap().ldap_sasl_interactive_bind_s(ld_, nullptr, "GSSAPI", nullptr, nullptr,
                                               LDAP_SASL_QUIET, TakeDefaults, nullptr);
    } else {
      berval none{0, nullptr};
      rc =
          Ldap().ldap_sasl_bind_s(ld_, nullptr, LDAP_SASL_SIMPLE, &none, nullptr, nullptr, nullptr);
    }
    return FromLdap(rc);
  }

  // The naming context the root DSE names.
  DirectoryResult FindBase() {
    const char* attributes[] = {"defaultNamingContext", "namingContexts", nullptr};
    LDAPMessage* result = nullptr;
    timeval timeout{kOperationSeconds, 0};
    const int rc = Ldap().ldap_search_ext_s(ld_, "", LDAP_SCOPE_BASE, "(objectClass=*)",
                                            const_cast<char**>(attributes), 0, nullptr, nullptr,
                                            &timeout, 1, &result);
    DirectoryResult r = FromLdap(rc);
    if (rc == LDAP_SUCCESS) {
      LDAPMessage* entry = Ldap().ldap_first_entry(ld_, result);
      for (const char* name : {"defaultNamingContext", "namingContexts"}) {
        if (!entry || !base_.empty()) break;
        if (berval** values = Ldap().ldap_get_values_len(ld_, entry, name)) {
          if (values[0]) base_.assign(values[0]->bv_val, values[0]->bv_len);
          Ldap().ldap_value_free_len(values);
        }
      }
      if (base_.empty()) r = DirectoryFailure(8240);
    }
    if (result) Ldap().ldap_msgfree(result);
    return r;
  }

  DirectoryResult SetPageSize(std::uint32_t rows) override {
    if (rows == 0 || rows > kMaxPageSize) return DirectoryFailure(87);
    page_size_ = rows;
    return kDirectoryOk;
  }

  DirectoryResult Execute(const std::string& filter,
                          const std::vector<std::string>& attributes) override {
    filter_ = ToLdapFilter(filter);
    attributes_ = attributes;
    executed_ = true;
    return StartOver();
  }

  DirectoryResult GetFirstRow() override {
    if (!executed_) return DirectoryFailure(87);
    if (on_first_page_ && page_) {
      row_ = Ldap().ldap_first_entry(ld_, page_);
    } else if (DirectoryResult r = StartOver(); r != kDirectoryOk) {
      return r;
    }
    return SettleRow();
  }

  DirectoryResult GetNextRow() override {
    if (!executed_) return DirectoryFailure(87);
    if (!row_) return kDirectoryNoMoreRows;
    row_ = Ldap().ldap_next_entry(ld_, row_);
    return SettleRow();
  }

  DirectoryResult GetColumn(const std::string& name, DirectoryColumn* column) override {
    if (!row_ || !column) return DirectoryFailure(87);
    berval** values = Ldap().ldap_get_values_len(ld_, row_, name.c_str());
    if (!values || !values[0]) {
      if (values) Ldap().ldap_value_free_len(values);
      return kDirectoryColumnNotSet;
    }
    const std::string_view value(values[0]->bv_val, values[0]->bv_len);
    DirectoryResult r = kDirectoryOk;
    column->bytes.clear();
    column->text.clear();
    if (strcasecmp(name.c_str(), "objectSid") == 0) {
      column->type = kAdsTypeOctetString;
      column->bytes.assign(value.begin(), value.end());
    } else {
      column->type = kAdsTypeCaseIgnoreString;
      if (!Utf8ToUtf16(value, column->text)) r = DirectoryFailure(13);
    }
    Ldap().ldap_value_free_len(values);
    return r;
  }

  std::uint32_t LastError() const override { return 0; }

 private:
  void FreePage() {
    if (page_) Ldap().ldap_msgfree(page_);
    page_ = nullptr;
    row_ = nullptr;
  }
  void ForgetCookie() {
    if (cookie_.bv_val) Ldap().ber_memfree(cookie_.bv_val);
    cookie_ = berval{0, nullptr};
  }

  DirectoryResult StartOver() {
    ForgetCookie();
    on_first_page_ = true;
    return FetchPage();
  }

  // The page after the cookie; the new cookie is empty after the last page.
  DirectoryResult FetchPage() {
    FreePage();
    LDAPControl* paging = nullptr;
    int rc = Ldap().ldap_create_page_control(ld_, static_cast<ber_int_t>(page_size_), &cookie_, 0,
                                             &paging);
    if (rc != LDAP_SUCCESS) return FromLdap(rc);
    std::vector<char*> attributes;
    for (const std::string& a : attributes_) attributes.push_back(const_cast<char*>(a.c_str()));
    attributes.push_back(nullptr);
    LDAPControl* controls[] = {paging, nullptr};
    timeval timeout{kOperationSeconds, 0};
    rc = Ldap().ldap_search_ext_s(ld_, base_.c_str(), LDAP_SCOPE_SUBTREE, filter_.c_str(),
                                  attributes.data(), 0, controls, nullptr, &timeout, LDAP_NO_LIMIT,
                                  &page_);
    Ldap().ldap_control_free(paging);
    ForgetCookie();
    if (rc != LDAP_SUCCESS) {
      FreePage();
      return FromLdap(rc);
    }
    LDAPControl** returned = nullptr;
    int error = LDAP_SUCCESS;
    rc = Ldap().ldap_parse_result(ld_, page_, &error, nullptr, nullptr, nullptr, &returned, 0);
    if (rc == LDAP_SUCCESS && returned) {
      if (LDAPControl* response =
              Ldap().ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr)) {
        ber_int_t estimate = 0;
        Ldap().ldap_parse_pageresponse_control(ld_, response, &estimate, &cookie_);
      }
      Ldap().ldap_controls_free(returned);
    }
    if (rc != LDAP_SUCCESS) {
      FreePage();
      return FromLdap(rc);
    }
    row_ = Ldap().ldap_first_entry(ld_, page_);
    return kDirectoryOk;
  }

  // Moves past the end of a page to the first row of the next one.
  DirectoryResult SettleRow() {
    while (!row_) {
      if (cookie_.bv_len == 0) return kDirectoryNoMoreRows;
      on_first_page_ = false;
      if (DirectoryResult r = FetchPage(); r != kDirectoryOk) return r;
    }
    return kDirectoryOk;
  }

  LDAP* ld_;
  std::string base_;
  std::uint32_t page_size_ = 200;
  std::string filter_;
  std::vector<std::string> attributes_;
  bool executed_ = false;
  bool on_first_page_ = true;
  LDAPMessage* page_ = nullptr;
  LDAPMessage* row_ = nullptr;
  berval cookie_{0, nullptr};
};

}  // namespace

std::string ToLdapFilter(std::string_view filter) {
  std::string out;
  out.reserve(filter.size() + 8);
  for (std::size_t i = 0; i < filter.size(); ++i) {
    out += filter[i];
    if (filter[i] != '!' || i == 0 || filter[i - 1] != '(' || i + 1 >= filter.size() ||
        filter[i + 1] == '(')
      continue;
    // A bare item: values carry their parentheses escaped (\28, \29), so
    // the item ends at the next ')'.
    const std::size_t end = filter.find(')', i + 1);
    if (end == std::string_view::npos) continue;  // the server reports the fault
    out += '(';
    out.append(filter.substr(i + 1, end - i - 1));
    out += ')';
    i = end - 1;
  }
  return out;
}

bool IsValidDirectoryDomain(std::string_view domain) {
  std::string_view host = domain;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return false;
      port = host.substr(close + 2);
      if (!IsPort(port)) return false;
    }
    return IsIpv6Literal(host.substr(0, close + 1));
  }
  if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    if (!IsPort(port)) return false;
  }
  // A dotted quad is also a valid host name in form.
  return IsHostName(host);
}

DirectoryResult DirectorySearch::Open(std::string_view domain,
                                      std::unique_ptr<DirectorySearch>* out) {
  if (!out || !IsValidDirectoryDomain(domain)) return DirectoryFailure(87);
  out->reset();
  if (const DirectoryResult r = LoadLdap(); r != kDirectoryOk) return r;
  const std::string url = "ldap://" + std::string(domain);
  LDAP* ld = nullptr;
  if (int rc = Ldap().ldap_initialize(&ld, url.c_str()); rc != LDAP_SUCCESS) return FromLdap(rc);
  auto search = std::make_unique<LdapSearch>(ld);
  const int version = LDAP_VERSION3;
  Ldap().ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  Ldap().ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  timeval connect{kConnectSeconds, 0};
  Ldap().ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &connect);
  timeval operation{kOperationSeconds, 0};
  Ldap().ldap_set_option(ld, LDAP_OPT_TIMEOUT, &operation);
  if (DirectoryResult r = search->Bind(); r != kDirectoryOk) return r;
  if (DirectoryResult r = search->FindBase(); r != kDirectoryOk) return r;
  *out = std::move(search);
  return kDirectoryOk;
}

}  // namespace zun::platform
