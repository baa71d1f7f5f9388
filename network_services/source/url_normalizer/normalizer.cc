/*
 * Takes one URL from the caller's text to its written form. The public methods fix a few
 * parameters and lead to NormalizeBytes or Transform, which check the arguments, decode the text
 * and build the option word; both end in WriteUrl, which parses the units, refuses some URLs and
 * writes the rest. The unit buffer and the URL storage of a request share one arena, made for that
 * request. The work runs inside Guarded, since it may throw while the methods are noexcept.
 */
#include "network_services/source/url_normalizer/normalizer.h"

#include <type_traits>

#include "network_services/source/url_normalizer/input_decoding.h"
#include "network_services/source/url_normalizer/output_writers.h"
#include "network_services/source/url_normalizer/request_arena.h"
#include "network_services/source/url_normalizer/urlnorm.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/static_factory.h"

namespace zun::network_services::url_normalizer {

namespace {

constexpr char kNormalize[] = "network_services::url_normalizer::UrlNormalizer::Normalize";

// Room for the written form: the next power of two at or above one unit per
// ASCII character and six (technical: three escapes of up to two bytes'
// worth) or two per other unit. Past the string's limit nothing is reserved;
// the append then fails on its own.
template <class String>
void ReserveFor(std::u16string_view text, std::uint32_t mode, String& out) {
  std::uint64_t ascii = 0;
  for (char16_t c : text) ascii += c < 0x80;
  const std::uint64_t other = text.size() - ascii;
  // 20 ASCII and 3 other units need 20 + 18 = 38 in the technical form, which gives room for 64,
  // and 20 + 6 = 26 in the user-friendly one, which gives 32.
  const std::uint64_t need = ascii + (mode == url_modes::kTechnical ? 6 : 2) * other;
  std::uint64_t room = 1;
  while (room < need) room <<= 1;
  // The limit is compared in 64 bits, before the value is narrowed to the string's own size type.
  if (room <= String::kMaxSize) out.reserve(static_cast<typename String::size_type>(room));
}

}  // namespace

template <class String>
result_t UrlNormalizer::WriteUrl(const UnitBuffer& units, OptionWord options, std::uint32_t mode,
                                 RequestArena& arena, String& out) noexcept {
  return Guarded(tracer(), kNormalize, [&]() -> result_t {
    // Emptied ahead of the parse, so the refusals below, which return without throwing, leave
    // nothing in it.
    out.clear();
    try {
      UrlStorage storage(&arena);
      if (!storage.Parse(units.data(), static_cast<std::uint32_t>(units.size()), options)) {
        ZUN_TRACE_ERROR(tracer()) << kNormalize << "urlStorage.Parse failed";
        return results::kUnexpected;
      }
      if (!storage.IsUrlValid()) {
        ZUN_TRACE_ERROR(tracer()) << kNormalize << "urlStorage.IsUrlValid returned false";
        return results::kInvalidArgument;
      }
      // "a:u@08" without its user would be "a:08", which reads as the host
      // "a" and a port: the URL is refused rather than written so.
      if (HostReadsAsPort(storage)) {
        ZUN_TRACE_ERROR(tracer()) << kNormalize << "the host would read as a port";
        return results::kUnexpected;
      }
      ReserveFor(storage.Normalized(), mode, out);
      // The choice by type is made at compile time because WriteTechnical takes only a string_t;
      // with a plain if, the wstring_t instance would not build.
      if constexpr (std::is_same_v<String, wstring_t>) {
        WriteUserFriendly(storage, out);
      } else if (mode == url_modes::kTechnical) {
        WriteTechnical(storage, out);
      } else {
        WriteUserFriendly(storage, out);
      }
      return results::kOk;
    } catch (...) {
      // A writer that throws may already have appended part of the URL, and the caller must not
      // receive a truncated one.
      out.clear();
      throw;
    }
  });
}

// Common path of the four Normalize overloads. The caller's string is first touched in WriteUrl,
// so a text that does not decode or a mode that BuildOptionWord rejects leaves it as it was.
result_t UrlNormalizer::NormalizeBytes(const UrlBytes* input, bool any_scheme_start,
                                       const std::uint32_t* mode, std::uint32_t options,
                                       string_t* out) noexcept {
  // Null data passes only with length 0, which then meets the check for empty input below.
  if (!input || !mode || !out || (!input->data && input->length)) return results::kInvalidArgument;
  return Guarded(tracer(), kNormalize, [&]() -> result_t {
    if (input->length == 0) throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
    // Must be declared before the buffer that draws on it: locals are destroyed in reverse order,
    // so the arena outlives the units.
    RequestArena arena(allocator());
    UnitBuffer units(&arena);
    ZUN_THROW_IF_FAILED(DecodeInput(input->data, input->length, units));
    const OptionWord word = BuildOptionWord(any_scheme_start, *mode, options);
    return WriteUrl(units, word, *mode, arena, *out);
  });
}

result_t UrlNormalizer::Normalize(const UrlBytes* input, const std::uint32_t* mode,
                                  string_t* out) noexcept {
  return NormalizeBytes(input, false, mode, kDefaultOptions, out);
}

// The unnamed number is ignored; calling this overload is itself what turns any_scheme_start on.
result_t UrlNormalizer::Normalize(const UrlBytes* input, std::uint32_t, const std::uint32_t* mode,
                                  string_t* out) noexcept {
  return NormalizeBytes(input, true, mode, kDefaultOptions, out);
}

result_t UrlNormalizer::Normalize(const UrlBytes* input, const std::uint32_t* mode,
                                  std::uint32_t options, string_t* out) noexcept {
  return NormalizeBytes(input, false, mode, options, out);
}

result_t UrlNormalizer::Normalize(const UrlBytes* input, std::uint32_t, const std::uint32_t* mode,
                                  std::uint32_t options, string_t* out) noexcept {
  return NormalizeBytes(input, true, mode, options, out);
}

template <class Text, class String>
result_t UrlNormalizer::Transform(const char* operation, std::uint32_t reserved,
                                  std::uint32_t any_scheme_start, std::uint32_t normalize,
                                  const Text* input, std::uint32_t mode, String* out) noexcept {
  // Tested first, so a non-zero value answers kNotSupported even when the pointers are null.
  if (reserved != 0) return results::kNotSupported;
  // Two null ends count as an empty range and reach the check below; a single null end is refused
  // here, before the length is computed from both.
  if (!input || !out || (input->begin == nullptr) != (input->end == nullptr) ||
      input->end < input->begin)
    return results::kInvalidArgument;
  return Guarded(tracer(), operation, [&]() -> result_t {
    if (input->begin == input->end) throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
    RequestArena arena(allocator());
    UnitBuffer units(&arena);
    ZUN_THROW_IF_FAILED(
        DecodeInput(input->begin, static_cast<std::size_t>(input->end - input->begin), units));
    // Any non-zero any_scheme_start counts as true, but only the lowest bit of normalize is read:
    // 3 means true and 2 means false.
    const OptionWord word = BuildTransformWord(any_scheme_start != 0, mode, normalize & 1);
    return WriteUrl(units, word, mode, arena, *out);
  });
}

#define ZUN_URL_TRANSFORM(Name, Text, String, mode)                                           \
  result_t UrlNormalizer::Name(std::uint32_t reserved, std::uint32_t any_scheme_start,       \
                               std::uint32_t normalize, const Text* input,                   \
                               String* out) noexcept {                                       \
    return Transform("network_services::url_normalizer::UrlNormalizer::" #Name, reserved,   \
                     any_scheme_start, normalize, input, mode, out);                         \
  }

// The mode has to agree with the output type. For a wstring_t, WriteUrl picks the writer by type
// alone, yet the mode still shapes the option word and the reserved room.
ZUN_URL_TRANSFORM(TransformToTechnical8, UrlText8, string_t, url_modes::kTechnical)
ZUN_URL_TRANSFORM(TransformToTechnical16, UrlText16, string_t, url_modes::kTechnical)
ZUN_URL_TRANSFORM(TransformToUserFriendly8, UrlText8, wstring_t, url_modes::kUserFriendly)
ZUN_URL_TRANSFORM(TransformToUserFriendly16, UrlText16, wstring_t, url_modes::kUserFriendly)

#undef ZUN_URL_TRANSFORM

result_t GetUrlNormalizerFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetOnlyFactory<UrlNormalizer>(class_id, factory);
}

}  // namespace zun::network_services::url_normalizer
