// The image, audio and metafile agents: each confirms its format by the
// first structures of the data.
//
//   3 JpegAgent    the start of image and the first segment's length
//   2 FlvAgent     the signature and the video flag
//  10 RiffAgent    the form type and its first chunks ("WAVE", "AVI ", "CDDA")
//   6 Mp3Agent     the frame header behind ID3 and "TAG" tags (MPEG layer III, ADTS)
//  14 MetafileAgent  the header of a plain, placeable or enhanced metafile
//                    and its first two records
//  18 MpegProgramStreamAgent (IO)  the pack header after the leading zeros
#pragma once

#include <span>

#include "format_recognizer/media/media_agent.h"

namespace zun::format_recognizer {

class JpegAgent final : public media::MediaAgent<JpegAgent> {
 public:
  using MediaAgent::MediaAgent;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;
};

class FlvAgent final : public media::MediaAgent<FlvAgent> {
 public:
  using MediaAgent::MediaAgent;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;
};

class RiffAgent final : public media::MediaAgent<RiffAgent> {
 public:
  using MediaAgent::MediaAgent;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;
};

class Mp3Agent final : public media::MediaAgent<Mp3Agent> {
 public:
  using MediaAgent::MediaAgent;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;

  // Moves `cursor` over up to three leading tags ("ID3" with its synchsafe
  // size and the zero padding after it, "TAG", "TAG+"); false when fewer than
  // 10 bytes are left to look at or a tag runs past the data.
  static bool CheckTags(const ByteReader& data, std::size_t& cursor, bool& had_id3) noexcept;
};

class MetafileAgent final : public media::MediaAgent<MetafileAgent> {
 public:
  using MediaAgent::MediaAgent;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;
};

class MpegProgramStreamAgent final : public media::MediaAgent<MpegProgramStreamAgent, IIOFormatAgent> {
 public:
  using MediaAgent::MediaAgent;
  using MediaAgent::Recognize;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;
  // Reads 512-byte blocks from the IO's position past the leading zeros
  // (giving up after 1 MiB of them), then checks the pack header.
  result_t Recognize(IIO* io, const AgentParams* params, IAgentVerdict** verdict) noexcept override;

  // Zero bytes read from an IO before the agent gives up.
  static constexpr std::uint32_t kZeroLimit = 0x100000;
};

}  // namespace zun::format_recognizer
