// Making JSON storages: over a stream (what the factory serves), a file or a
// caller's string. Each answers the root node with one reference in
// `*storage`, or a failure code and null.
//
// `options` may be null (4, 2, 0). With `auto_flush` a storage that holds
// unwritten changes writes itself back when its last node goes (the result
// of that write is not reported). Read-only storages never write: Flush
// answers 0x8000006A.
#pragma once

#include <string_view>

#include "zun/data_storage/json_storage.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/string.h"

namespace zun::data_storage {

// An empty document for `io`, counted as modified (Flush at once writes {}).
result_t CreateJsonStorage(IServiceLocator* locator, IIO* io, const JsonStorageOptions* options,
                           bool auto_flush, IStorageNode** storage) noexcept;
// The document in `io` from its position; `io` is also the output unless
// read-only.
result_t OpenJsonStorage(IServiceLocator* locator, IIO* io, bool read_only,
                         const JsonStorageOptions* options, bool auto_flush,
                         IStorageNode** storage) noexcept;

// The document in the file `path`, which Flush replaces in one step. A file
// that does not exist gives an empty document unless `read_only`
// (0x80010102 then).
result_t OpenJsonFile(IServiceLocator* locator, std::u16string_view path, bool read_only,
                      const JsonStorageOptions* options, bool auto_flush,
                      IStorageNode** storage) noexcept;

// The document in `*text` (UTF-8, or UTF-16 for the wide form), which Flush
// replaces unless `read_only`. An empty `*text` gives an empty document.
// The string must outlive the storage.
result_t OpenJsonString(IServiceLocator* locator, string_t* text, bool read_only,
                        const JsonStorageOptions* options, bool auto_flush,
                        IStorageNode** storage) noexcept;
result_t OpenJsonString(IServiceLocator* locator, wstring_t* text, bool read_only,
                        const JsonStorageOptions* options, bool auto_flush,
                        IStorageNode** storage) noexcept;

}  // namespace zun::data_storage
