#include "network_services/source/url_normalizer/host_idn.h"

#include "network_services/source/dns/punycode/host_name_idn.h"
#include "network_services/source/url_normalizer/character_pass.h"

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

char16_t AsciiLower(char16_t c) noexcept {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

bool IsLabelSeparator(char16_t c) noexcept {
  return c == u'.' || c == u'\u3002' || c == u'\uFF0E' || c == u'\uFF61';
}

// Whether `decoded`, read again as a host, names `label`'s host: it holds
// no label separator (the technical form would split "paypal\uFF0Ecom" into
// two labels), and, case folded as the technical form folds it, it encodes
// back to `label`. A label that fails either test keeps its "xn--" form,
// lest the user-friendly text show another host than the URL's.
bool NamesTheSameHost(std::u16string_view label, std::u16string_view decoded) {
  wstring_t folded;
  folded.reserve(static_cast<wstring_t::size_type>(decoded.size()));
  for (char16_t c : decoded) {
    if (IsLabelSeparator(c)) return false;
    folded.push_back(LowerCaseChar(c));
  }
  wstring_t encoded;
  if (Failed(dns::HostNameToAscii(folded.view(), encoded))) return false;
  const std::u16string_view again = encoded.view();
  if (again.size() != label.size()) return false;
  for (std::size_t i = 0; i < label.size(); ++i)
    if (AsciiLower(again[i]) != AsciiLower(label[i])) return false;
  return true;
}

// The user-friendly host: each "xn--" label decoded where its text names
// the same host, else kept. False when a label does not decode, which
// leaves the whole host as written.
bool HostFromAce(std::u16string_view host, UnitBuffer& out) {
  wstring_t decoded;
  std::size_t begin = 0;
  for (;;) {
    std::size_t end = host.find(u'.', begin);
    if (end == std::u16string_view::npos) end = host.size();
    const std::u16string_view label = host.substr(begin, end - begin);
    if (label.size() > dns::kMaxIdnLabel) return false;
    if (dns::HasAceLabel(label)) {
      if (Failed(dns::HostNameToUnicode(label, decoded))) return false;
      Append(out, NamesTheSameHost(label, decoded.view()) ? decoded.view() : label);
    } else {
      Append(out, label);
    }
    if (end == host.size()) return true;
    out.push_back(u'.');
    begin = end + 1;
  }
}

}  // namespace

bool ConvertHost(OptionWord options, std::u16string_view host, UnitBuffer& out) {
  out.clear();
  if (!HasOnlyLabelAscii(host)) return false;
  if ((options & option::kHostToAce) && dns::HasNonAscii(host)) {
    wstring_t converted;
    if (Failed(dns::HostNameToAscii(host, converted))) return false;
    out.append(converted.data(), converted.size());
    return true;
  }
  if ((options & option::kHostFromAce) && ContainsAcePrefix(host)) {
    if (HostFromAce(host, out)) return true;
    out.clear();
  }
  return false;
}

}  // namespace zun::network_services::url_normalizer
