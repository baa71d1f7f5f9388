// The format recognizer (class 0x7e38cec9): tells the data format of an IO
// or of a stream handed over in portions, with the format's registry name.
//
//   IFormatRecognizer     the root; hands out categorizers and recognizers
//   IIORecognizer         RecognizeIO: the leading bytes of an IO, one call
//   IStreamRecognizer     CreateSession: a session fed portion by portion
//   IRecognitionResult    one selected format; a chain lists all of them
//
// Recognition results: 0 recognized, 1 not recognized (the info holds
// certainty 0, id 0 and empty texts); a session also answers kPartialOk (the
// verdict may still change) and 0x80000044 (hand over more data). Certainty
// is 2 when the data proves the format, 1 when it only suggests it.
//
// The root reads the format registry ("DataFormats-en.xml" in the host's
// "%Data%" directory) while it is built, through the host's environment
// service (zun/system/host_environment.h).
#pragma once

#include <cstdint>
#include <vector>

#include "zun/format_recognizer/categorizer.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"
#include "zun/serialization/descriptor.h"
#include "zun/serialization/variant.h"

namespace zun::format_recognizer {

inline constexpr clsid_t kFormatRecognizerClassId = 0x7e38cec9;
// Alone in RecognizerParams::formats: every format the recognizer knows.
inline constexpr std::uint32_t kFormatAll = 0xFFFFFFFFu;

inline constexpr result_t kPartialOk = 0x20010001;

// A property of the data, handed unchanged to every agent. The recognizer
// reads id 4 (the data's size in bytes, an unsigned 32- or 64-bit integer;
// another type counts as an unknown size) and ids 1 and 2 (texts).
struct IoProperty {
  std::uint32_t id = 0;
  Variant value;
};
inline constexpr std::uint32_t kIoPropertyText = 1;
inline constexpr std::uint32_t kIoPropertySecondText = 2;
inline constexpr std::uint32_t kIoPropertySize = 4;

struct RecognizerParams {
  std::vector<std::uint32_t> formats;  // or the single value kFormatAll
  std::uint8_t exactMode = 0;          // nonzero: prefer the most accurate agents
};

struct RecognitionInfo {
  std::uint32_t id = 0;
  std::uint8_t reserved = 0;
  wstring_t name;
  wstring_t description;
  std::uint8_t certainty = 0;  // 0 nothing, 1 suggested, 2 proven
};

struct IRecognitionResult : IObject {
  static constexpr iid_t kIid = 0xc311d827;
  virtual result_t GetInfo(FormatInfo* info) = 0;
  virtual result_t GetCertainty(std::uint8_t* certainty) = 0;
  // 1 and `*next` untouched at the end of the chain.
  virtual result_t GetNext(IRecognitionResult** next) = 0;
  virtual result_t Reserved() = 0;  // 0x80000043

 protected:
  ~IRecognitionResult() = default;
};

struct IStreamRecognitionSession : IObject {
  static constexpr iid_t kIid = 0x59ac956e;
  // Appends the portion (at most 0x100000 bytes are buffered in all) and
  // runs the agents that have enough data. 0, kPartialOk, 0x80000044 or 1;
  // 0x80000046 for a null range or info or a range whose end is before its
  // begin (nothing is buffered then).
  virtual result_t ProcessPortion(const ConstByteRange* portion, RecognitionInfo* info) = 0;
  // The chain of the last successful selection; 0x8000004c when none.
  virtual result_t GetResult(IRecognitionResult** result) = 0;

 protected:
  ~IStreamRecognitionSession() = default;
};

struct IStreamRecognizer : IObject {
  static constexpr iid_t kIid = 0xbb34a5e0;
  virtual result_t CreateSession(const std::vector<IoProperty>* properties,
                                 IStreamRecognitionSession** session) = 0;

 protected:
  ~IStreamRecognizer() = default;
};

struct IIORecognizer : IObject {
  static constexpr iid_t kIid = 0x4b2dba40;
  // `properties` may be null (none); `result` may be null. 0x80000046 for a
  // null IO or info.
  virtual result_t RecognizeIO(const std::vector<IoProperty>* properties, IIO* io,
                               RecognitionInfo* info, IRecognitionResult** result) = 0;

 protected:
  ~IIORecognizer() = default;
};

struct IFormatRecognizer : IObject {
  static constexpr iid_t kIid = 0x326456fa;
  // A new categorizer over the registry, shaped by `category_template` when
  // it is not null.
  virtual result_t CreateCategorizer(const CategoryTemplate* category_template,
                                     IFormatCategorizer** categorizer) = 0;
  // 0x8000004b when the parameters allow no recognition (no known format,
  // or kFormatAll among other ids).
  virtual result_t CreateStreamRecognizer(const RecognizerParams* params,
                                          IStreamRecognizer** recognizer) = 0;
  virtual result_t CreateIORecognizer(const RecognizerParams* params,
                                      IIORecognizer** recognizer) = 0;

 protected:
  ~IFormatRecognizer() = default;
};

}  // namespace zun::format_recognizer
