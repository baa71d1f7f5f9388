// The file signature verifier's package interfaces: an application package
// held as streams (its block map and its signature), the files its block map
// lists, and each file's content checked block by block.
#pragma once

#include <cstdint>

#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

// One file of the block map: its name relative to the package ("\" in the
// block map is given as "/") and the context VerifyFile takes back.
struct PackageFileEntry {
  wstring_t name;
  std::uint32_t verifierContext = 0;
};

struct IApplicationPackageEnumerator : IObject {
  static constexpr iid_t kIid = 0x0b8fe1ff;

  // Back before the first file: 0.
  virtual result_t Reset() = 0;
  // 0 with the next file, 1 when none is left (the entry untouched), or a
  // failure code (the same file is offered again by the next call).
  virtual result_t Next(PackageFileEntry* entry) = 0;

 protected:
  ~IApplicationPackageEnumerator() = default;
};

// Made once the block map's digest is found to be the one the signature
// carries; whether the signature itself is trusted is the caller's
// separate question. One processor serves one thread at a time.
struct IApplicationPackageProcessor : IObject {
  static constexpr iid_t kIid = 0x029d9809;

  // A new enumerator before the first file.
  virtual result_t CreateEnumerator(IApplicationPackageEnumerator** enumerator) = 0;
  // `file` read from its current position, block by block, against the
  // block map entry `verifierContext`: 0 every block matches, 1 a block
  // differs, or a failure code (0x8000004b: a size the block map does not
  // list; 0x80000046: a null stream).
  virtual result_t VerifyFile(IIO* file, std::uint32_t verifierContext) = 0;

 protected:
  ~IApplicationPackageProcessor() = default;
};

}  // namespace zun
