/*
 * Renumbers the platform's auth and cipher values, with one catch-all number for those without a
 * case, and keeps a vector of WLAN records sorted by SSID. MergeRecord finds the place by binary
 * search with SsidLess, so the vector it gets must already be in that order.
 */
#include "network_services/source/network_category/wlan_networks.h"

#include <algorithm>

namespace zun::network_services::network_category {

std::uint32_t WlanAuthOf(std::uint32_t auth) noexcept {
  switch (auth) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 6: return 4;
    case 7: return 5;
    default: return 6;
  }
}

std::uint32_t WlanCipherOf(std::uint32_t cipher) noexcept {
  switch (cipher) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 5;
  }
}

namespace {
bool SsidLess(const WlanNetworkRecord& a, const WlanNetworkRecord& b) noexcept {
  const std::uint32_t n = std::min(a.ssidLength, b.ssidLength);
  for (std::uint32_t i = 0; i < n; ++i) {
    // The casts decide where high bytes go: 0x80 becomes -128 and sorts before 'A', which is 65.
    const auto x = static_cast<std::int8_t>(a.ssid[i]), y = static_cast<std::int8_t>(b.ssid[i]);
    if (x != y) return x < y;
  }
  return a.ssidLength < b.ssidLength;
}
}  // namespace

Merge MergeRecord(std::vector<WlanNetworkRecord>& set, const WlanNetworkRecord& record) {
  const auto at = std::lower_bound(set.begin(), set.end(), record, SsidLess);
  // lower_bound gives the first record that is not less than the new one; if the new one is not
  // less either, the SSIDs are equal.
  if (at == set.end() || SsidLess(record, *at)) {
    set.insert(at, record);
    return Merge::kInserted;
  }
  if (at->state == 1 && record.state == 2) {
    *at = record;
    return Merge::kUpdated;
  }
  return Merge::kSkipped;
}

std::string SsidText(const std::uint8_t* bytes, std::uint32_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint8_t b = bytes[i];
    // The backslash is escaped too, as \x5C, so it cannot be taken for the start of an escape.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text.push_back(static_cast<char>(b));
    } else {
      text += "\\x";
      text.push_back(kDigits[b >> 4]);
      text.push_back(kDigits[b & 0xF]);
    }
  }
  return text;
}

}  // namespace zun::network_services::network_category
