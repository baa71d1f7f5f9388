// Tracing interfaces: the tracer that components write lines through, and the
// channels it hands committed records to.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"

namespace zun {

// Levels used across the framework: lower is more important.
namespace trace_level {
inline constexpr std::uint32_t kError = 300;
inline constexpr std::uint32_t kNotice = 500;
inline constexpr std::uint32_t kLifecycle = 700;
inline constexpr std::uint32_t kDetail = 800;
inline constexpr std::uint32_t kMax = 1000;
}  // namespace trace_level

// One committed trace line as a channel receives it. Text ranges are narrow
// and not zero-terminated.
struct TraceRecord {
  const char* text_begin;  // the record's whole text
  const char* text_end;
  const char* prefix_begin;  // null when the tracer built the record
  const char* prefix_end;
  const char* message_begin;  // the caller's text
  const char* message_end;
  const void* reserved1;
  const void* reserved2;
  std::uint32_t thread_id;
  std::uint32_t reserved3[3];
  std::uint32_t time_low;  // commit time as a file time: 100 ns since 1601-01-01 UTC
  std::uint32_t time_high;
  std::uint32_t level;
  std::uint32_t process_id;
};

struct ITraceChannel : IObject {
  static constexpr iid_t kIid = 0x029286c5;
  virtual result_t Write(const TraceRecord& record) = 0;

 protected:
  ~ITraceChannel() = default;
};

struct ITracer : IObject {
  static constexpr iid_t kIid = 0x6ef3329b;
  // *buffer null: opens a record at `level` (0x8000004a when filtered out or no
  // channel). *buffer set: enlarges the open record to `size` bytes.
  virtual result_t BeginRecord(std::uint32_t level, char** buffer, std::uint32_t size) = 0;
  // Sends `length` bytes (0xFFFFFFFF: up to a zero byte) and takes the buffer back.
  virtual result_t CommitRecord(char* buffer, std::uint32_t length) = 0;

 protected:
  ~ITracer() = default;
};

struct ITracerSettings : IObject {
  static constexpr iid_t kIid = 0xfa0ce748;
  virtual result_t SetChannel(ITraceChannel* channel) = 0;
  virtual result_t GetChannel(ITraceChannel** out) = 0;
  virtual result_t SetMaxLevel(std::uint32_t level) = 0;
  virtual result_t GetMaxLevel(std::uint32_t* out) = 0;

 protected:
  ~ITracerSettings() = default;
};

inline constexpr std::uint32_t kTraceLengthZeroTerminated = 0xFFFFFFFFu;

}  // namespace zun
