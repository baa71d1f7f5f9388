// FileSha256Hasher (class 0xbc40d42b, IFileHasher): a stream's SHA-256 on
// the OpenSSL binding's digest functions. The whole stream is hashed: a
// read that delivers less than was asked is no end (streams may do that),
// only one that delivers nothing, or the size the stream reports, is.
#pragma once

#include "zun/file_signature/file_hasher.h"
#include "zun/rtl/object.h"

namespace zun::filesystem_services {

class FileSha256Hasher final : public ServiceObject<FileSha256Hasher, IFileHasher> {
 public:
  static constexpr clsid_t kClassId = class_ids::kFileSha256Hasher;

  explicit FileSha256Hasher(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t Calculate(IIO* stream, std::uint8_t* digest) noexcept override;
};

// The component's factory getter: 0 and the class's static factory for
// 0xbc40d42b, 0x80000043 and null for any other id.
result_t GetFileSha256HasherFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::filesystem_services
