#include "filesystem_services/source/packed_io/packed_container.h"

#include <array>
#include <cstring>
#include <new>

#include "zun/rtl/byte_reader.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/text_conversion.h"

namespace zun::filesystem_services::packed {
namespace {

constexpr std::uint32_t kReadChunk = 16384;

std::uint32_t LoadLe32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Sixteen tables of the reflected polynomial: the standard byte table and its
// shifts, so the loop takes sixteen bytes a step with the same result as one
// at a time.
constexpr std::size_t kCrcSlices = 16;
using CrcTables = std::array<std::array<std::uint32_t, 256>, kCrcSlices>;

constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::uint32_t i = 0; i < 256; ++i)
    for (std::size_t k = 1; k < kCrcSlices; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

// The decoder's input: data bytes and 16-bit control words share one stream.
class BitStream {
 public:
  explicit BitStream(std::span<const std::uint8_t> bytes) noexcept
      : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  bool Start() noexcept { return LoadWord(); }

  // The next control bit, or -1 when the stream ran out. The next word is
  // loaded right after the sixteenth bit is taken, as the writer placed it.
  int Bit() noexcept {
    const int bit = word_ & 1;
    if (--left_ == 0) {
      if (!LoadWord()) return -1;
    } else {
      word_ >>= 1;
    }
    return bit;
  }

  int Byte() noexcept { return p_ < end_ ? *p_++ : -1; }

 private:
  bool LoadWord() noexcept {
    if (end_ - p_ < 2) return false;
    word_ = static_cast<std::uint16_t>(p_[0] | p_[1] << 8);
    p_ += 2;
    left_ = 16;
    return true;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::uint16_t word_ = 0;
  int left_ = 0;
};

}  // namespace

std::uint32_t ComputeCrc32(const std::uint8_t* bytes, std::size_t length) noexcept {
  if (!bytes) return 0;
  std::uint32_t c = 0xFFFFFFFFu;
  while (length >= 16) {
    const std::uint32_t w0 = c ^ LoadLe32(bytes);
    const std::uint32_t w1 = LoadLe32(bytes + 4);
    const std::uint32_t w2 = LoadLe32(bytes + 8);
    const std::uint32_t w3 = LoadLe32(bytes + 12);
    c = kCrc[15][w0 & 0xFF] ^ kCrc[14][(w0 >> 8) & 0xFF] ^ kCrc[13][(w0 >> 16) & 0xFF] ^
        kCrc[12][w0 >> 24] ^ kCrc[11][w1 & 0xFF] ^ kCrc[10][(w1 >> 8) & 0xFF] ^
        kCrc[9][(w1 >> 16) & 0xFF] ^ kCrc[8][w1 >> 24] ^ kCrc[7][w2 & 0xFF] ^
        kCrc[6][(w2 >> 8) & 0xFF] ^ kCrc[5][(w2 >> 16) & 0xFF] ^ kCrc[4][w2 >> 24] ^
        kCrc[3][w3 & 0xFF] ^ kCrc[2][(w3 >> 8) & 0xFF] ^ kCrc[1][(w3 >> 16) & 0xFF] ^
        kCrc[0][w3 >> 24];
    bytes += 16;
    length -= 16;
  }
  while (length--) c = kCrc[0][(c ^ *bytes++) & 0xFF] ^ (c >> 8);
  return ~c;
}

std::optional<std::size_t> DecodePackedStream(std::span<const std::uint8_t> packed,
                                              std::span<std::uint8_t> out) noexcept {
  BitStream in(packed);
  if (!in.Start()) return std::nullopt;
  std::uint8_t* const begin = out.data();
  std::uint8_t* const end = begin + out.size();
  std::uint8_t* w = begin;
  for (;;) {
    const int first = in.Bit();
    if (first < 0) return std::nullopt;
    if (first == 1) {
      const int literal = in.Byte();
      if (literal < 0 || w == end) return std::nullopt;
      *w++ = static_cast<std::uint8_t>(literal);
      continue;
    }
    const int second = in.Bit();
    if (second < 0) return std::nullopt;
    std::size_t length;
    std::size_t distance;
    if (second == 0) {
      const int a = in.Bit();
      const int b = a < 0 ? -1 : in.Bit();
      const int d = b < 0 ? -1 : in.Byte();
      if (d < 0) return std::nullopt;
      length = 2 + static_cast<std::size_t>(2 * a + b);
      distance = 256 - static_cast<std::size_t>(d);
    } else {
      const int lo = in.Byte();
      const int hi = lo < 0 ? -1 : in.Byte();
      if (hi < 0) return std::nullopt;
      distance = 8192 - (static_cast<std::size_t>(hi >> 3) * 256 + static_cast<std::size_t>(lo));
      if (hi & 7) {
        length = static_cast<std::size_t>(hi & 7) + 2;
      } else {
        const int n = in.Byte();
        if (n < 0) return std::nullopt;
        if (n == 0) break;  // the end marker
        if (n == 1) continue;
        length = static_cast<std::size_t>(n) + 1;
      }
    }
    if (distance > static_cast<std::size_t>(w - begin) ||
        length > static_cast<std::size_t>(end - w))
      return std::nullopt;
    const std::uint8_t* from = w - distance;
    if (distance >= length) {
      std::memcpy(w, from, length);
    } else if (distance == 1) {
      std::memset(w, *from, length);
    } else {
      for (std::size_t i = 0; i < length; ++i) w[i] = from[i];  // repeats what it writes
    }
    w += length;
  }
  return static_cast<std::size_t>(w - begin);
}

int ReadPackedContainer(PackedEntry& input, PackedEntries& out) {
  try {
    auto& bytes = input.data;
    if (bytes.size() < kHeaderSize || bytes.size() > kMaxPackedBytes) return 1;
    // The magic and the version, a word not read, then the sizes and the
    // checksum of the packed stream.
    ByteReader header(bytes.data(), kHeaderSize);
    std::uint32_t magic = 0, version = 0, unpacked_size = 0, packed_size = 0, checksum = 0;
    if (!header.ReadLe32(magic) || !header.ReadLe32(version) || magic != kMagic ||
        version != kVersion || !header.Skip(4) || !header.ReadLe32(unpacked_size) ||
        !header.ReadLe32(packed_size) || !header.ReadLe32(checksum))
      return 1;
    if (packed_size > bytes.size() - kHeaderSize) return 1;
    bytes.resize(kHeaderSize + packed_size);
    const std::span<const std::uint8_t> stream(bytes.data() + kHeaderSize, packed_size);
    if (ComputeCrc32(stream.data(), stream.size()) != checksum) return 1;
    // Refused before the buffer is allocated: the header alone chooses its size.
    if (unpacked_size > kMaxPackedBytes || unpacked_size > kMaxExpansion * packed_size) return 1;
    std::vector<std::uint8_t> unpacked(unpacked_size);
    const auto written = DecodePackedStream(stream, unpacked);
    if (!written || *written != unpacked_size) return 1;
    for (auto& b : unpacked) b ^= kScrambleByte;

    // Each entry: its tag, the sizes of its data and of its name, the name,
    // then the data.
    ByteReader entries(unpacked.data(), unpacked.size());
    while (!entries.AtEnd()) {
      std::uint32_t tag = 0, data_size = 0, name_size = 0;
      std::span<const std::uint8_t> name, data;
      if (!entries.ReadLe32(tag) || tag != kEntryTag || !entries.ReadLe32(data_size) ||
          !entries.ReadLe32(name_size) || !entries.ReadBytes(name_size, name) ||
          !entries.ReadBytes(data_size, data))
        return 1;
      PackedEntry entry;
      entry.name.assign(reinterpret_cast<const char*>(name.data()), name.size());
      entry.data.assign(data.begin(), data.end());
      out.push_back(std::move(entry));
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

int ReadPackedFile(std::string_view path, PackedEntries& out) {
  try {
    PackedEntry input;
    input.name.assign(path);
    wstring_t wide;
    if (Failed(Widen(path, wide))) return 1;
    FileHandle file;
    if (Failed(file.Create(wide, file_flags::ReadAccess | file_flags::ShareRead,
                           file_flags::OpenExisting, file_flags::Normal)))
      return 1;
    // One chunk past the limit is enough to refuse the file.
    while (input.data.size() <= kMaxPackedBytes) {
      const std::size_t old = input.data.size();
      input.data.resize(old + kReadChunk);
      std::uint32_t got = 0;
      if (Failed(file.Read(kReadChunk, input.data.data() + old, &got))) got = 0;
      input.data.resize(old + got);
      if (got == 0) break;
    }
    file.Close();
    return ReadPackedContainer(input, out);
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

}  // namespace zun::filesystem_services::packed
