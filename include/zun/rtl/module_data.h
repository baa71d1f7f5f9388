// Constants the module's components share.
//
// All of them are constexpr views of literals: static data that needs no code
// at load, so loading the module stays cheap and no initialisation order can
// bite.
#pragma once

#include <string_view>

namespace zun {

// Appended to the name of a shared file for its new copy and its backup copy.
inline constexpr std::u16string_view kNewCopySuffix = u".new";
inline constexpr std::u16string_view kBackupCopySuffix = u".bak";

// Well-known security identifiers of the service accounts.
inline constexpr std::string_view kLocalSystemSid = "S-1-5-18";
inline constexpr std::string_view kLocalServiceSid = "S-1-5-19";
inline constexpr std::string_view kNetworkServiceSid = "S-1-5-20";

}  // namespace zun
