// Trace channels beyond the tracer: the formatter that puts the time, thread
// and level in front of each line, the channel list, the memory channel
// readable from a crash dump, and the trace file channels (one file, written
// in the caller's thread or by a worker thread, or a rotating series of
// files). The file format is described in docs/formats/trace_files.md.
//
// Every channel answers ITraceChannel for ids 0 and 0x029286c5. Write
// answers 0 when written, 1 when the channel had nowhere to write (no next
// channel, no open file) and a failure code otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace.h"

namespace zun {

// Class ids of the trace classes.
inline constexpr clsid_t kTraceFormatterClassId = 0x3d3c6b28;
inline constexpr clsid_t kTraceChannelListClassId = 0x9ec3658a;
inline constexpr clsid_t kMemoryTraceChannelClassId = 0xd175b2a3;
inline constexpr clsid_t kFileTraceChannelFactoryClassId = 0x50bcfefb;
inline constexpr clsid_t kAsyncFileTraceChannelFactoryClassId = 0xb493890b;
inline constexpr clsid_t kRotateFileTraceChannelFactoryClassId = 0xc916b7e2;

// Expands a format string against each record into the record's prefix and
// passes the record on. Specifiers: %Y %m %d %H %M %S %i (local date and
// time, millisecond), %X (%H:%M:%S.%i), %p (level name), %I (0x and the
// thread id in hex), %P (process id), %D (context number), %C (context text),
// %N (computer name), %% (a percent sign); C escapes \t \n \r ... give their
// byte. The prefix holds at most 1,023 bytes; what does not fit is dropped.
struct ITraceFormatter : IObject {
  static constexpr iid_t kIid = 0x46295b21;
  virtual result_t GetFormat(string_t* out) = 0;
  // Null is taken as the empty format.
  virtual result_t SetFormat(const char* format) = 0;
  // The next channel with one added reference (null when none).
  virtual result_t GetNext(ITraceChannel** out) = 0;
  virtual result_t SetNext(ITraceChannel* next) = 0;

 protected:
  ~ITraceFormatter() = default;
};

// Hands every record to each member channel in the order they were added;
// members' failures are not reported.
struct ITraceChannelList : IObject {
  static constexpr iid_t kIid = 0x70c7905a;
  // The same channel may be added twice; null answers 0x80000046.
  virtual result_t AddChannel(ITraceChannel* channel) = 0;
  // Removes the first entry of `channel`; 0x8000004c when there is none.
  virtual result_t RemoveChannel(ITraceChannel* channel) = 0;

 protected:
  ~ITraceChannelList() = default;
};

// Keeps the newest trace text in one buffer that a memory dump shows: a
// 64-byte header (the channel's address, the text "This is memory trace
// (zun::trace::MemoryChannel)", four zero bytes, the magic D3 E2 97 FC), then
// the lines, then "End of trace" and a zero byte. When a line does not fit,
// the newest half of the text is kept. A line longer than half the capacity
// is refused with 0x80000044.
struct IMemoryTraceChannel : IObject {
  static constexpr iid_t kIid = 0xc0d69049;
  virtual result_t SetCapacity(std::uint32_t capacity) = 0;
  virtual result_t GetCapacity(std::uint32_t* out) = 0;
  // The start of the text (64 bytes past the header); valid until the next
  // capacity change.
  virtual result_t GetBuffer(const char** out) = 0;

 protected:
  ~IMemoryTraceChannel() = default;
};

// A channel writing one named file.
struct IFileTraceChannel : IObject {
  static constexpr iid_t kIid = 0x918a05ee;
  // Closes the current file (with its footer) and opens `path`. The current
  // path again: the synchronous channel answers 1, the asynchronous one 0,
  // and the file is not touched.
  virtual result_t SetFileName(const char16_t* path) = 0;
  virtual result_t GetFileName(wstring_t* out) = 0;

 protected:
  ~IFileTraceChannel() = default;
};

struct IFlushableTraceChannel : IObject {
  static constexpr iid_t kIid = 0x3a7fdea9;
  // Writes the file through to the device; 0x8000006a when no file is open.
  virtual result_t Flush() = 0;

 protected:
  ~IFlushableTraceChannel() = default;
};

// Creates FileChannel (class 0x50bcfefb) or AsyncFileChannel (0xb493890b).
// The key, when not empty, obfuscates the file: every byte is combined by
// exclusive-or with the key repeated from the start of each opening. This
// hides text from a casual look only; it is not encryption.
struct ITraceFileChannelFactory : IObject {
  static constexpr iid_t kIid = 0x140002b4;
  virtual result_t CreateChannel(const char16_t* path, ITraceChannel** out) = 0;
  virtual result_t CreateChannel(const char16_t* path, const char* header_text,
                                 ITraceChannel** out) = 0;
  virtual result_t CreateChannel(const char16_t* path, const char* header_text,
                                 const std::uint8_t* key_begin, const std::uint8_t* key_end,
                                 ITraceChannel** out) = 0;

 protected:
  ~ITraceFileChannelFactory() = default;
};

// Rotation periods of RotateFileChannelSettings.
namespace rotation_period {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kMonthly = 1;
inline constexpr std::uint32_t kWeekly = 2;
inline constexpr std::uint32_t kDaily = 3;
inline constexpr std::uint32_t kHourly = 4;
}  // namespace rotation_period

// A series of trace files named prefix + local start time
// "YYYY-MM-DDThhmmss" + optional "_NNNN" + ".log" (+ ".enc1" with a key).
struct RotateFileChannelSettings {
  // Zero-terminated wide texts. Given to the channel they are copied; read
  // back they point into the channel, valid until its settings change.
  const char16_t* prefix = nullptr;  // must not be empty
  const char16_t* directory =
      nullptr;  // created with its parents when missing; null: the working directory
  std::uint32_t rotation_period = rotation_period::kNone;  // other values act as none
  std::uint64_t max_file_size = 0;                         // bytes; 0 = no limit
  std::uint32_t max_file_count = 0;                        // kept by the clean-up; 0 = no limit
  std::uint64_t max_total_size = 0;                        // bytes kept; 0 = no limit
  std::uint8_t continue_last_file = 0;                     // at creation, append to the newest file
};

struct IRotateFileChannel : IObject {
  static constexpr iid_t kIid = 0x6c0f9b1d;
  // 0x80000046 for an empty prefix, a total-size limit without a file-size
  // limit, or a total-size limit below the file-size limit. A new prefix or
  // directory starts a new file.
  virtual result_t SetSettings(const RotateFileChannelSettings* settings) = 0;
  virtual result_t GetSettings(RotateFileChannelSettings* out) = 0;
  // Used from the next header on; null clears it.
  virtual result_t SetHeaderText(const char* text) = 0;
  virtual result_t GetHeaderText(string_t* out) = 0;
  // Starts a new file at once, so that the ".enc1" ending follows the key.
  virtual result_t SetKey(const std::uint8_t* key_begin, const std::uint8_t* key_end) = 0;
  virtual result_t GetKey(std::vector<std::uint8_t>* out) = 0;

 protected:
  ~IRotateFileChannel() = default;
};

// Creates the rotating channel (class 0xc916b7e2).
struct IRotateFileChannelFactory : IObject {
  static constexpr iid_t kIid = 0x9aeb6639;
  virtual result_t CreateChannel(const RotateFileChannelSettings* settings,
                                 ITraceChannel** out) = 0;
  virtual result_t CreateChannel(const RotateFileChannelSettings* settings, const char* header_text,
                                 ITraceChannel** out) = 0;
  virtual result_t CreateChannel(const RotateFileChannelSettings* settings, const char* header_text,
                                 const std::uint8_t* key_begin, const std::uint8_t* key_end,
                                 ITraceChannel** out) = 0;

 protected:
  ~IRotateFileChannelFactory() = default;
};

}  // namespace zun
