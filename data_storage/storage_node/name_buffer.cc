/*
 * Copies a name into a caller's buffer and reports its length through the same size argument that
 * gave the capacity. The mode decides only what a null or short buffer gets.
 */
#include "data_storage/storage_node/name_buffer.h"

#include <cstring>

namespace zun::data_storage {

result_t CopyName(std::string_view name, char* buffer, std::uint32_t* size,
                  ShortBuffer mode) noexcept {
  if (!size) return results::kInvalidArgument;
  // Names come from 32-bit strings; the bound only keeps length + 1 in range.
  if (name.size() >= 0xFFFFFFFFu) return results::kInvalidArgument;
  const auto needed = static_cast<std::uint32_t>(name.size() + 1);
  if (*size == 0 || (!buffer && mode == ShortBuffer::kTruncate)) {
    *size = needed;
    return results::kOk;
  }
  if (!buffer) return results::kInvalidArgument;
  if (*size < needed) {
    if (mode == ShortBuffer::kRefuse) {
      *size = needed;
      return results::kBufferTooSmall;
    }
    // One byte is kept for the NUL: "settings" with a size of 4 needs 9, so 3 characters are
    // copied and the buffer holds "set".
    const std::uint32_t fit = *size - 1;
    std::memcpy(buffer, name.data(), fit);
    buffer[fit] = '\0';
    *size = fit;
    return results::kOk;
  }
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  *size = needed - 1;
  return results::kOk;
}

}  // namespace zun::data_storage
