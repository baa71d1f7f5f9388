// The pieces of the WLAN information that need no platform: the mapping of
// the platform's algorithms, the SSID-ordered working set, and SSIDs in
// trace lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zun/network/network_info.h"

namespace zun::network_services::network_category {

std::uint32_t WlanAuthOf(std::uint32_t dot11_auth) noexcept;
std::uint32_t WlanCipherOf(std::uint32_t dot11_cipher) noexcept;

// What merging a record into the working set did.
enum class Merge { kInserted, kUpdated, kSkipped };
// Keeps `set` in SSID order (bytes compared as signed, a prefix first), one
// record per SSID; a connected record replaces a not connected one.
Merge MergeRecord(std::vector<WlanNetworkRecord>& set, const WlanNetworkRecord& record);

// An SSID for a trace line: printable ASCII as it is, any other byte as
// \xHH.
std::string SsidText(const std::uint8_t* bytes, std::uint32_t length);

}  // namespace zun::network_services::network_category
