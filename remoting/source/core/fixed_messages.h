// The fixed forms of QueryInterface and GetInterface, built without the
// serializer: their requests (4 bytes: the interface id; 8 bytes: the
// interface id and the parameter) and their common 12-byte reply (the
// signed result, then the handle of the registered stub), all
// little-endian and written byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zun/remoting/remote_connection.h"

namespace zun::remoting {

inline constexpr std::uint16_t kQueryInterfaceMethod = 1000;
inline constexpr std::uint16_t kGetInterfaceMethod = 1001;

inline constexpr std::uint32_t kQueryInterfaceRequestSize = 4;
inline constexpr std::uint32_t kGetInterfaceRequestSize = 8;
inline constexpr std::uint32_t kFixedReplySize = 12;

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreLe64(std::uint8_t* p, std::uint64_t v) noexcept {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t LoadLe32(const std::uint8_t* p) noexcept {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline std::uint64_t LoadLe64(const std::uint8_t* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The 12-byte reply: `out` must hold kFixedReplySize bytes.
inline void WriteFixedReply(std::uint8_t* out, result_t result, ObjectHandle handle) noexcept {
  StoreLe32(out, static_cast<std::uint32_t>(result));
  StoreLe64(out + 4, handle);
}
inline result_t FixedReplyResult(const std::uint8_t* reply) noexcept {
  return static_cast<result_t>(LoadLe32(reply));
}
inline ObjectHandle FixedReplyHandle(const std::uint8_t* reply) noexcept {
  return LoadLe64(reply + 4);
}

}  // namespace zun::remoting
