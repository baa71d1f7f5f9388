// Arbitrary bytes into the packed container reader. By the first byte: the
// bytes as a container, or as a packed stream behind a header whose checksum
// holds (so the decoder and the entry walk see them), the next four bytes
// then giving the unpacked size. The reader must answer 0 or 1, never read
// or write beyond its buffers, and never allocate beyond its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filesystem_services/source/packed_io/packed_container.h"
#include "tools/packed_encoder/packed_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun::filesystem_services::packed;
  if (size < 1) return 0;
  PackedEntry input;
  if (data[0] & 1) {
    if (size < 5) return 0;
    const std::uint32_t unpacked = static_cast<std::uint32_t>(data[1] | data[2] << 8 |
                                                              data[3] << 16 | data[4] << 24);
    input.data = zun::tools::WrapStream({data + 5, size - 5}, unpacked);
  } else {
    input.data.assign(data + 1, data + size);
  }
  PackedEntries entries;
  const int r = ReadPackedContainer(input, entries);
  if (r != 0 && r != 1) std::abort();
  std::size_t total = 0;
  for (const auto& e : entries) total += kEntryHeaderSize + e.name.size() + e.data.size();
  if (total > kMaxPackedBytes) std::abort();
  return 0;
}
