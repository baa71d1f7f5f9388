// A writer of packed containers, for test fixtures and benchmarks: literals
// and greedy matches in the reader's bit layout, the entries scrambled with
// the reader's constant. The module itself never writes containers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "filesystem_services/source/packed_io/packed_container.h"

namespace zun::tools {

// The packed stream's writer: control bits go into a 16-bit word reserved in
// the output; once it holds sixteen, the next word is reserved where the
// output stands, as the reader expects.
class PackedBitWriter {
 public:
  PackedBitWriter() { Reserve(); }

  void Literal(std::uint8_t byte);
  // 2 to 5 bytes from 1 to 256 back.
  void ShortMatch(std::size_t length, std::size_t distance);
  // 3 to 256 bytes from 1 to 8192 back (the length byte form from 10 on,
  // or always when `long_form`).
  void LongMatch(std::size_t length, std::size_t distance, bool long_form = false);
  // The long match that copies nothing.
  void Skip();
  void End();
  // The stream; the writer is spent.
  std::vector<std::uint8_t> Finish();

  void Bit(int bit);
  void Byte(std::uint8_t b) { out_.push_back(b); }

 private:
  void Reserve();
  void Store();

  std::vector<std::uint8_t> out_;
  std::size_t at_ = 0;
  std::uint16_t word_ = 0;
  int count_ = 0;
};

// Packs `raw` into a bit stream ending with the end marker.
std::vector<std::uint8_t> PackStream(std::span<const std::uint8_t> raw);

// The unpacked form of `entries`: each entry's header, name and data.
std::vector<std::uint8_t> LayOutEntries(const filesystem_services::packed::PackedEntries& entries);

// A whole container (header and packed stream) around the already laid out
// and unscrambled bytes `unpacked`.
std::vector<std::uint8_t> MakeContainer(std::span<const std::uint8_t> unpacked);

// A container of `entries`.
std::vector<std::uint8_t> MakeContainer(const filesystem_services::packed::PackedEntries& entries);

// The header for an already packed stream with the given unpacked size.
std::vector<std::uint8_t> WrapStream(std::span<const std::uint8_t> stream,
                                     std::uint32_t unpacked_size);

}  // namespace zun::tools
