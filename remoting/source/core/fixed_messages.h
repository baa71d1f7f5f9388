// The fixed forms of QueryInterface and GetInterface, built without the
// serializer: their requests (4 bytes: the interface id; 8 bytes: the
// interface id and the parameter) and their common 12-byte reply (the
// signed result, then the handle of the registered stub), all
// little-endian and written byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zun/remoting/remote_connection.h"
#include "zun/rtl/byte_reader.h"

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

// The 12-byte reply: `out` must hold kFixedReplySize bytes.
inline void WriteFixedReply(std::uint8_t* out, result_t result, ObjectHandle handle) noexcept {
  StoreLe32(out, static_cast<std::uint32_t>(result));
  StoreLe64(out + 4, handle);
}
// The reply's result and handle; false, with neither set, where the reply is
// shorter than kFixedReplySize.
inline bool ReadFixedReply(const ByteVector& reply, result_t& result,
                           ObjectHandle& handle) noexcept {
  ByteReader in(reply);
  std::uint32_t word = 0;
  std::uint64_t object = 0;
  if (!in.ReadLe32(word) || !in.ReadLe64(object)) return false;
  result = static_cast<result_t>(word);
  handle = object;
  return true;
}

}  // namespace zun::remoting
