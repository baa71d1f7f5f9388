// The shared-memory segment name that stands for a named mutex.
//
// Mutex names are free text (slashes, any length up to the limit below);
// segment names are single path components of bounded length. The segment
// name is "/zun.mutex.<user>.<hash>" followed by "." and a readable prefix
// of the name when it has one, where <user> is the effective user id (each
// user has a namespace of its own) and <hash> the 16 hex digits of a 64-bit
// FNV-1a hash of the whole name. The full name is also kept inside the
// segment, so two names that share a segment name are told apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zun::platform {

// The longest mutex name accepted, in bytes (UTF-8), without a terminator.
inline constexpr std::size_t kMaxMutexNameBytes = 1023;

// Room for any segment name with its terminator.
inline constexpr std::size_t kMutexSegmentNameSize = 80;

// At most this many characters of the name appear in the segment name; only
// letters, digits, '-' and '_' are kept as they are, others become '_'.
inline constexpr std::size_t kMutexSegmentPrefixLength = 24;

// Writes the segment name of `name` (1 to kMaxMutexNameBytes bytes) for the
// user `user_id` into `out`, terminated. Answers false, `out` untouched, for
// an empty or too long name.
bool MutexSegmentName(std::string_view name, std::uint32_t user_id,
                      char (&out)[kMutexSegmentNameSize]) noexcept;

}  // namespace zun::platform
