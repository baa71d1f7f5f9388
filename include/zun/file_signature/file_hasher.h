// The file SHA-256 hasher (class 0xbc40d42b): the SHA-256 digest of the
// whole content of a stream.
#pragma once

#include <cstdint>

#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"

namespace zun {

struct IFileHasher : IObject {
  static constexpr iid_t kIid = 0xb3842a60;

  static constexpr std::uint32_t kDigestSize = 32;

  // The digest of `stream` from its start to its end into the 32 bytes at
  // `digest`, whatever the stream's position; the stream is left at its end.
  // 0x80000046 for a null stream or digest, the stream's own code when a
  // seek or read fails (the digest is then left alone), 0x80000041 when the
  // read buffer cannot be had, 0x80000042 when the system's OpenSSL lacks
  // SHA-256. Objects keep no state between calls: any number of threads may
  // call one object.
  virtual result_t Calculate(IIO* stream, std::uint8_t* digest) = 0;

 protected:
  ~IFileHasher() = default;
};

namespace class_ids {
inline constexpr clsid_t kFileSha256Hasher = 0xbc40d42b;
}  // namespace class_ids

}  // namespace zun
