/*
 * Turns proxy texts into proxy records with the help of the project's URL parser. Both readers cut
 * out one piece of text, pass it to Url::Parse and build the result with Record; a piece on which
 * the parser throws a syntax error is dropped, not reported. They treat a missing port
 * differently: the list reader picks one by scheme, the manual reader leaves it 0.
 */
#include "network_services/source/proxy_settings_provider/proxy_strings.h"

#include "network_services/source/url_parser/url.h"

namespace zun::network_services::proxy {
namespace {

// 1 to 65535 written in decimal, or 0.
std::uint16_t DecimalPort(std::u16string_view text) {
  // Five digits reach at most 99999, so the sum below cannot overflow 32 bits.
  if (text.empty() || text.size() > 5) return 0;
  std::uint32_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
  }
  return value <= 0xFFFF ? static_cast<std::uint16_t>(value) : 0;
}

proxy_provider::ProxySettings Record(std::u16string_view host, std::uint16_t port) {
  proxy_provider::ProxySettings proxy;
  proxy.proxyHost = host;
  proxy.proxyPort = port;
  proxy.proxyType = proxy_type::HTTP;
  return proxy;
}

}  // namespace

ProxyList ParseProxyList(std::u16string_view text) {
  ProxyList list;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of(u" ;"), text.size());
    std::u16string_view entry = text.substr(0, end);
    // The last entry has no separator behind it: for "a:1", end is 3 and the min keeps the cut at
    // 3, not 4.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (const std::size_t equals = entry.find(u'='); equals != entry.npos)
      entry.remove_prefix(equals + 1);
    if (entry.empty()) continue;
    network::UrlView url;
    try {
      url = network::Url::Parse(entry);
    } catch (const network::UrlSyntaxError&) {
      continue;
    }
    if (url.host.empty()) continue;
    std::uint16_t port = 0;
    if (!url.port.empty())
      port = DecimalPort(url.port);
    else if (url.scheme.empty() || url.scheme == u"http")
      port = 80;
    else if (url.scheme == u"https")
      port = 443;
    if (port == 0) continue;
    list.push_back(Record(url.host, port));
  }
  return list;
}

std::optional<proxy_provider::ProxySettings> ParseManualProxy(std::u16string_view text,
                                                              std::u16string_view url) {
  const std::u16string_view key = url.starts_with(u"https://") ? u"https=" : u"http=";
  std::size_t begin = std::u16string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    // A key counts only at the start of an entry. For "http=a:1;https=b:2" and an https URL, at
    // moves from 0 to 9, begin becomes 15 and the value is "b:2".
    if (text.substr(at).starts_with(key)) {
      begin = at + key.size();
      break;
    }
    const std::size_t next = text.find(u';', at);
    if (next == text.npos) break;
    at = next + 1;
  }
  if (begin == std::u16string_view::npos) {
    if (text.find(u'=') != text.npos) return std::nullopt;
    begin = 0;
  }
  const std::u16string_view value = text.substr(begin, text.find(u';', begin) - begin);
  if (value.empty()) return std::nullopt;
  network::UrlView parsed;
  try {
    parsed = network::Url::Parse(value);
  } catch (const network::UrlSyntaxError&) {
    return std::nullopt;
  }
  if (parsed.host.empty()) return std::nullopt;
  const std::uint16_t port = parsed.port.empty() ? 0 : DecimalPort(parsed.port);
  // DecimalPort gives 0 for a bad port, which would otherwise pass for "no port given".
  if (!parsed.port.empty() && port == 0) return std::nullopt;
  return Record(parsed.host, port);
}

}  // namespace zun::network_services::proxy
