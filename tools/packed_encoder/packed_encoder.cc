#include "tools/packed_encoder/packed_encoder.h"

#include <algorithm>
#include <cstring>

namespace zun::tools {
namespace packed = filesystem_services::packed;
namespace {

constexpr std::size_t kMaxDistance = 8192;
constexpr std::size_t kMaxLength = 256;
constexpr std::size_t kHashBits = 15;
constexpr int kMaxChain = 32;

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t Hash3(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16;
  return (v * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

void PackedBitWriter::Bit(int bit) {
  if (bit) word_ |= static_cast<std::uint16_t>(1u << count_);
  if (++count_ == 16) {
    Store();
    Reserve();
  }
}

void PackedBitWriter::Reserve() {
  at_ = out_.size();
  out_.resize(at_ + 2);
  word_ = 0;
  count_ = 0;
}

void PackedBitWriter::Store() {
  out_[at_] = static_cast<std::uint8_t>(word_);
  out_[at_ + 1] = static_cast<std::uint8_t>(word_ >> 8);
}

std::vector<std::uint8_t> PackedBitWriter::Finish() {
  Store();
  return std::move(out_);
}

void PackedBitWriter::Literal(std::uint8_t byte) {
  Bit(1);
  Byte(byte);
}

void PackedBitWriter::ShortMatch(std::size_t length, std::size_t distance) {
  Bit(0);
  Bit(0);
  Bit(static_cast<int>((length - 2) >> 1));
  Bit(static_cast<int>((length - 2) & 1));
  Byte(static_cast<std::uint8_t>(256 - distance));
}

void PackedBitWriter::LongMatch(std::size_t length, std::size_t distance, bool long_form) {
  const std::size_t v = kMaxDistance - distance;
  Bit(0);
  Bit(1);
  Byte(static_cast<std::uint8_t>(v & 0xFF));
  if (length <= 9 && !long_form) {
    Byte(static_cast<std::uint8_t>(((v >> 8) << 3) | (length - 2)));
  } else {
    Byte(static_cast<std::uint8_t>((v >> 8) << 3));
    Byte(static_cast<std::uint8_t>(length - 1));
  }
}

void PackedBitWriter::Skip() {
  Bit(0);
  Bit(1);
  Byte(0);
  Byte(0);
  Byte(1);
}

void PackedBitWriter::End() {
  Bit(0);
  Bit(1);
  Byte(0);
  Byte(0);
  Byte(0);
}

std::vector<std::uint8_t> PackStream(std::span<const std::uint8_t> raw) {
  PackedBitWriter w;
  std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
  std::vector<std::int64_t> prev(raw.size(), -1);
  const std::size_t n = raw.size();
  std::size_t i = 0;
  auto insert = [&](std::size_t at) {
    if (at + 3 > n) return;
    const std::uint32_t h = Hash3(raw.data() + at);
    prev[at] = head[h];
    head[h] = static_cast<std::int64_t>(at);
  };
  while (i < n) {
    std::size_t best_len = 0;
    std::size_t best_dist = 0;
    if (i + 3 <= n) {
      const std::size_t limit = std::min(kMaxLength, n - i);
      std::int64_t cand = head[Hash3(raw.data() + i)];
      for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
        const std::size_t dist = i - static_cast<std::size_t>(cand);
        if (dist > kMaxDistance) break;
        std::size_t len = 0;
        while (len < limit && raw[static_cast<std::size_t>(cand) + len] == raw[i + len]) ++len;
        if (len > best_len) {
          best_len = len;
          best_dist = dist;
          if (len == limit) break;
        }
        cand = prev[static_cast<std::size_t>(cand)];
      }
    }
    // A pair of equal bytes just behind is worth a short match too.
    if (best_len < 2 && i >= 1 && i + 2 <= n && raw[i] == raw[i - 1] && raw[i + 1] == raw[i - 1]) {
      best_len = 2;
      best_dist = 1;
    }
    if (best_len >= 2 && best_len <= 5 && best_dist <= 256) {
      w.ShortMatch(best_len, best_dist);
    } else if (best_len >= 3) {
      w.LongMatch(best_len, best_dist);
    } else {
      w.Literal(raw[i]);
      best_len = 1;
    }
    for (std::size_t k = 0; k < best_len; ++k) insert(i + k);
    i += best_len;
  }
  w.End();
  return w.Finish();
}

std::vector<std::uint8_t> LayOutEntries(const packed::PackedEntries& entries) {
  std::vector<std::uint8_t> out;
  for (const auto& e : entries) {
    PutLe32(out, packed::kEntryTag);
    PutLe32(out, static_cast<std::uint32_t>(e.data.size()));
    PutLe32(out, static_cast<std::uint32_t>(e.name.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

std::vector<std::uint8_t> WrapStream(std::span<const std::uint8_t> stream,
                                     std::uint32_t unpacked_size) {
  std::vector<std::uint8_t> out;
  PutLe32(out, packed::kMagic);
  PutLe32(out, packed::kVersion);
  PutLe32(out, 0);
  PutLe32(out, unpacked_size);
  PutLe32(out, static_cast<std::uint32_t>(stream.size()));
  PutLe32(out, packed::ComputeCrc32(stream.data(), stream.size()));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

std::vector<std::uint8_t> MakeContainer(std::span<const std::uint8_t> unpacked) {
  std::vector<std::uint8_t> scrambled(unpacked.begin(), unpacked.end());
  for (auto& b : scrambled) b ^= packed::kScrambleByte;
  return WrapStream(PackStream(scrambled), static_cast<std::uint32_t>(scrambled.size()));
}

std::vector<std::uint8_t> MakeContainer(const packed::PackedEntries& entries) {
  return MakeContainer(LayOutEntries(entries));
}

}  // namespace zun::tools
