// The chunked audio and video container agents: each walks its container's
// structure far enough to tell audio-only files from files with video, or
// one brand from another.
//
//   9 RealMediaAgent   the ".RMF", "PROP" and "MDPR" chunks
//   7 QuickTimeAgent   the top-level atoms and the "ftyp" brand
//   5 MatroskaAgent    the EBML DocType and the track entries
//  16 AsfAgent (IO)    the header objects: stream properties, header
//                      extensions, codec lists, extended stream properties
//  11 RtmpAgent        the chunk headers and message types of an RTMP
//                      stream, and its AMF0 "onStatus" command
#pragma once

#include <span>

#include "format_recognizer/media/media_agent.h"

namespace zun::format_recognizer {

class RealMediaAgent final : public media::MediaAgent<RealMediaAgent> {
 public:
  using MediaAgent::MediaAgent;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;
};

class QuickTimeAgent final : public media::MediaAgent<QuickTimeAgent> {
 public:
  using MediaAgent::MediaAgent;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;

  // The format of a major brand ("isom" as the big-endian 0x69736F6D), or 0
  // for a brand of no format.
  static std::uint32_t BrandFormat(std::uint32_t brand) noexcept;
};

class MatroskaAgent final : public media::MediaAgent<MatroskaAgent> {
 public:
  using MediaAgent::MediaAgent;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;

  enum class Search { kFound, kNotFound, kFailed };
  // Follows `path` (element ids without their length marker) through the
  // elements of `range`; on kFound `content` holds the last element's
  // content.
  static Search FindElement(std::span<const std::uint32_t> path, const ByteReader& range,
                            ByteReader& content) noexcept;
  // An EBML variable-length integer at the reader's position, its length
  // marker removed; false when it does not fit or its first byte is 0.
  static bool ReadVarInt(ByteReader& reader, std::uint64_t& value) noexcept;
};

class AsfAgent final : public media::MediaAgent<AsfAgent, IIOFormatAgent> {
 public:
  using MediaAgent::MediaAgent;
  using MediaAgent::Recognize;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;
  // Reads the header object, at most kIoLimit bytes in one buffer, and
  // judges it as data.
  result_t Recognize(IIO* io, const AgentParams* params, IAgentVerdict** verdict) noexcept override;

  // Walks the header objects of `range` for a video or an audio stream;
  // `format` is set to what was found (a video stream ends the walk). 0
  // when a format was set, else 0x8000004a, or 0x80000044 when an object
  // runs past the range. `depth` counts the header extensions around the
  // range; those deeper than kMaxDepth are not walked.
  static result_t WalkObjects(const ByteReader& range, std::uint32_t& format, int depth = 0) noexcept;

  static constexpr std::uint32_t kIoLimit = 0x100000;
  static constexpr int kMaxDepth = 32;
};

class RtmpAgent final : public media::MediaAgent<RtmpAgent> {
 public:
  using MediaAgent::MediaAgent;
  static std::span<const FormatDescriptor> Descriptors() noexcept;
  result_t Judge(ByteReader data, const media::Reporter& reporter) noexcept;

  // Reads the AMF0 values of a command message until both flags are set or
  // the message ends; false for a value that does not fit, an unknown type
  // marker, or objects and arrays nested deeper than kMaxDepth. A top-level
  // string "onStatus" sets `saw_on_status`; a string at the top level or in
  // an object that begins with "NetStream.Play." sets `saw_play_status`.
  static bool ScanCommand(ByteReader message, bool& saw_on_status, bool& saw_play_status) noexcept;

  static constexpr int kMaxDepth = 32;
  // Past this many bytes a stream gets no more data.
  static constexpr std::size_t kBytesWanted = 4096;
};

}  // namespace zun::format_recognizer
