// The output and input buffers of one binary serializer call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/serialization/binary_bytes.h"

namespace zun::serialization {

// Bytes written so far, in the caller's buffer or in blocks of the caller's
// allocator. Without an allocator it either fails when full (0x80000044) or,
// counting only, keeps counting past its capacity and stores nothing more.
class OutputBuffer : public BinaryOutput {
 public:
  OutputBuffer(std::uint8_t* bytes, std::uint32_t room, IAllocator* allocator,
               bool count_only) noexcept
      : allocator_(allocator), caller_owned_(bytes != nullptr), count_only_(count_only) {
    data = bytes;
    capacity = bytes ? room : 0;
    append_slow = &AppendSlow;
  }
  // Frees a block of ours that was not handed out.
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Hands the bytes to the caller: our block is no longer freed.
  std::uint8_t* Release() noexcept {
    caller_owned_ = true;
    return data;
  }

 private:
  static result_t AppendSlow(BinaryOutput& out, const void* bytes, std::size_t n) noexcept;

  IAllocator* allocator_;
  bool caller_owned_;
  bool count_only_;
};

}  // namespace zun::serialization
