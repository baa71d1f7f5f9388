#include "network_services/source/url_normalizer/host_idn.h"

#include "network_services/source/dns/punycode/host_name_idn.h"

namespace zun::network_services::url_normalizer {

namespace {

bool ContainsAcePrefix(std::u16string_view host) noexcept {
  for (std::size_t i = 0; i + 4 <= host.size(); ++i) {
    if ((host[i] | 0x20) == u'x' && (host[i + 1] | 0x20) == u'n' && host[i + 2] == u'-' &&
        host[i + 3] == u'-')
      return true;
  }
  return false;
}

// Only a host whose ASCII characters are letters, digits, "-", "_" and "."
// is converted: the encoding moves a label's ASCII characters together, so
// another one ("%", a delimiter) could end up forming an escape or ending
// the host when the output is read again.
bool HasOnlyLabelAscii(std::u16string_view host) noexcept {
  for (char16_t c : host) {
    if (c >= 0x80) continue;
    const bool label = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
    if (!label) return false;
  }
  return true;
}

}  // namespace

bool ConvertHost(OptionWord options, std::u16string_view host, UnitBuffer& out) {
  out.clear();
  wstring_t converted;
  result_t r;
  if (!HasOnlyLabelAscii(host)) return false;
  if ((options & option::kHostToAce) && dns::HasNonAscii(host))
    r = dns::HostNameToAscii(host, converted);
  else if ((options & option::kHostFromAce) && ContainsAcePrefix(host))
    r = dns::HostNameToUnicode(host, converted);
  else
    return false;
  if (Failed(r)) return false;
  out.append(converted.data(), converted.size());
  return true;
}

}  // namespace zun::network_services::url_normalizer
