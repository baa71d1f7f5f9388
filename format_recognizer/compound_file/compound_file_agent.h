// CompoundFileAgent (agent 17): compound files, and which application format
// lives in one (documents, workbooks, presentations, drawings, mail
// messages, installer packages) by the first telling name of its directory.
// The directory is walked sector by sector through the FAT, reading only the
// sectors it needs: over the data range in place, or through the IO from
// its position at the call, with the sectors read cached for the call and
// at most kSectorBudget bytes of them.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "format_recognizer/core/agent.h"
#include "platform/structured_storage/compound_file.h"
#include "zun/rtl/byte_reader.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

class CompoundFileAgent final
    : public ServiceObject<CompoundFileAgent, IFormatAgent, IIOFormatAgent> {
 public:
  explicit CompoundFileAgent(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                      std::uint32_t* count, const FormatDescriptor** table) noexcept override;
  result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end, const AgentParams* params,
                     IAgentVerdict** verdict) noexcept override;
  result_t Recognize(IIO* io, const AgentParams* params, IAgentVerdict** verdict) noexcept override;

  static std::span<const FormatDescriptor> Descriptors() noexcept;
};

namespace compound_file_agent {

// The most sector bytes one IO-mode call reads.
inline constexpr std::uint64_t kSectorBudget = 16u << 20;

// Sectors of one compound file, read on demand. In data mode the data is one
// block; in IO mode each sector read is a block of its own, kept for the call.
class SectorReader {
 public:
  static constexpr std::size_t kHeaderSize = 512;

  // Data mode: `data` holds the header and what follows of the file.
  explicit SectorReader(std::span<const std::uint8_t> data) noexcept;
  // IO mode: the file starts at `base` of the source; `header` its first 512 bytes.
  SectorReader(platform::StorageSource& source, std::uint64_t base,
               std::span<const std::uint8_t, kHeaderSize> header);

  const ByteReader& header() const noexcept { return header_; }
  std::uint16_t sector_shift() const noexcept { return shift_; }
  // Only once the shift is known to be 9 to 14.
  std::uint32_t sector_size() const noexcept { return 1u << shift_; }

  // From the start of `sector` to the end of the block that holds it.
  platform::StorageFailure Read(std::uint32_t sector, ByteReader& out);
  // The FAT entry of `sector`.
  platform::StorageFailure Next(std::uint32_t sector, std::uint32_t& next);

 private:
  platform::StorageSource* source_ = nullptr;
  std::uint64_t base_ = 0;
  std::uint64_t cached_ = 0;
  std::map<std::uint64_t, std::vector<std::uint8_t>> blocks_;
  std::span<const std::uint8_t> data_;
  ByteReader header_;
  std::uint16_t shift_ = 0;
};

// 0 with `format` set, 0x80000044 (a read past the data or failed),
// 0x8000004a (nothing telling, or a broken structure) or 0x80000040 (a
// document stream too short for its header); `format` 0 when none was told.
result_t ClassifyStreams(SectorReader& reader, std::uint32_t& format);

}  // namespace compound_file_agent

}  // namespace zun::format_recognizer
