// Arbitrary bytes as a compound file into the reader and the storage calls
// on it: open, enumerate every storage, read every stream. The reader must
// answer a failure kind, never read outside the bytes, loop or allocate
// beyond what the bytes hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/structured_storage/compound_file.h"
#include "platform/structured_storage/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun::platform;
  MemoryStorageSource source({data, size});
  CompoundFile file;
  if (file.Open(source) != StorageFailure::kNone) return 0;
  std::vector<std::uint8_t> buffer(4096);
  for (std::uint32_t i = 0; i < file.entry_count(); ++i) {
    CompoundFile::StreamReader reader;
    if (file.OpenStream(i, reader) != StorageFailure::kNone) continue;
    std::uint64_t offset = 0;
    std::size_t done = 0;
    while (reader.ReadAt(offset, buffer.data(), buffer.size(), done) == StorageFailure::kNone &&
           done != 0) {
      offset += done;
    }
  }
  return 0;
}
