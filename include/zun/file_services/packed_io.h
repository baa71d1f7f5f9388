// The packed IO factory (class 0xf8a6f064): packed read-only containers
// ("SQZE", docs/formats/packed_container.md) opened as streams.
//
// An open reads the container whole, unpacks it and answers a read-only
// stream over a copy of its one entry. That stream holds its own bytes and
// outlives the factory; its position is shared by all its holders. It fails
// a read at its end (0x8000004b) rather than answering 0 bytes, and refuses
// writes, SetSize and Flush with 0x80000042.
#pragma once

#include <cstdint>

#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"

namespace zun {

struct IPackedIoFactory : IObject {
  static constexpr iid_t kIid = 0x5fd84aff;

  // The container at `path` (null counts as empty). `access` must be exactly
  // file_flags::ReadAccess (else 0x80000040); `creation` is not used.
  // 0x80000046 for a null `io` or an empty path or one without a narrow
  // form; 0x8000004b when the file is no valid container of exactly one
  // non-empty entry, `io` then left alone.
  virtual result_t OpenFile(const char16_t* path, std::uint32_t access, std::uint32_t creation,
                            IIO** io) = 0;
  // OpenFile; when that fails, the path as a plain file through the file
  // factory of the service locator (its result).
  virtual result_t OpenFileOrPlain(const char16_t* path, std::uint32_t access,
                                   std::uint32_t creation, IIO** io) = 0;
  // Reads `stream` whole in one read from its current position. A container
  // of one non-empty entry gives a stream over the entry and 0; anything
  // else that is not empty gives a stream over the bytes read and 1 (not
  // packed). 0x80000046 for a null argument; the stream's own code when its
  // GetSize or Read fails; 0x8000004b for an empty stream, a read shorter
  // than the size, a valid container of another shape, or more than 256 MiB.
  virtual result_t OpenStream(IIO* stream, IIO** io) = 0;

 protected:
  ~IPackedIoFactory() = default;
};

namespace class_ids {
inline constexpr clsid_t kPackedIoFactory = 0xf8a6f064;
}  // namespace class_ids

}  // namespace zun
