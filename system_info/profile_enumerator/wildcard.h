// Matching names against patterns of "*" (any run, also empty) and "?" (one
// character); other characters match without regard to ASCII case, and "\"
// and "/" match each other.
#pragma once

#include <string_view>

namespace zun::system_info {

bool MatchWildcard(std::string_view pattern, std::string_view text) noexcept;

}  // namespace zun::system_info
