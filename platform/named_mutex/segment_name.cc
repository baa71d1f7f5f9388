/*
 * Builds a segment name from a hash of the whole mutex name and a cleaned, shortened copy of its
 * start.
 */
#include "platform/named_mutex/segment_name.h"

#include <cstdio>

namespace zun::platform {
namespace {

std::uint64_t Fnv1a64(std::string_view text) noexcept {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : text) {
    // Without the cast, bytes from 0x80 up would sign-extend where char is signed and alter the
    // upper hash bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

// Works byte by byte, so a two-byte UTF-8 character becomes two underscores.
char SafeChar(char c) noexcept {
  const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
  return safe ? c : '_';
}

}  // namespace

bool MutexSegmentName(std::string_view name, std::uint32_t user_id,
                      char (&out)[kMutexSegmentNameSize]) noexcept {
  if (name.empty() || name.size() > kMaxMutexNameBytes) return false;
  char prefix[kMutexSegmentPrefixLength + 1];
  std::size_t length = 0;
  for (; length < kMutexSegmentPrefixLength && length < name.size(); ++length) {
    prefix[length] = SafeChar(name[length]);
  }
  // A 3-byte name ends the loop at length 3, a longer one at 24; the array has one spare place for
  // this terminator.
  prefix[length] = '\0';
  // 11 + 10 + 1 + 16 + 1 + 24 characters at most: always fits.
  std::snprintf(out, sizeof out, "/zun.mutex.%u.%016llx.%s", static_cast<unsigned>(user_id),
                static_cast<unsigned long long>(Fnv1a64(name)), prefix);
  return true;
}

}  // namespace zun::platform
