// The URL normalizer (class 0x2bceb3a9): one canonical text for a URL given
// in UTF-8 or UTF-16, so that two spellings of one address compare equal.
//
// Two forms:
// - technical (mode 0): ASCII only; international host labels become
//   "xn--" labels, every other non-ASCII character is percent-encoded as its
//   UTF-8 bytes; escapes of reserved characters stay encoded, "+" and space
//   in the path and query become %20.
// - user-friendly (mode 1): Unicode; "xn--" host labels are decoded, "+" in
//   the path and query becomes a space. Meant for display: normalizing it
//   again may change it (a decoded "%2B" becomes a space on a second pass).
// Both lower-case the URL (unless kPreserveCase), decode harmless escapes,
// collapse "/" runs, resolve "." and ".." segments, drop trailing "/" and a
// host's trailing dots, and write a numeric IPv4 host in dotted decimal.
//
// Results: 0; 0x80000046 for malformed UTF-8 or UTF-16 (overlong forms,
// encoded or lone surrogates, truncated sequences; the output is left as it
// was), a null argument, or a URL of which nothing is kept; 0x80000040 when
// the text is no URL (delimiters where no component can be); 0x8000004b when
// a kept scheme has characters outside letters, digits, "+", "-" and ".";
// 0x80000072 for an empty input or a mode above 1; 0x80000042 for a non-zero
// reserved first argument of a Transform operation; 0x80000041 when memory
// runs out. After a failure past the input decoding the output is empty.
//
// The object holds no state between requests: any number of threads may use
// it at once.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

// Bytes of UTF-8 text given by start and length.
struct UrlBytes {
  const char* data;
  std::uint32_t length;
};

// UTF-8 or UTF-16 text given by its first and one-past-last characters.
struct UrlText8 {
  const char* begin;
  const char* end;
};
struct UrlText16 {
  const char16_t* begin;
  const char16_t* end;
};

namespace url_modes {
inline constexpr std::uint32_t kTechnical = 0;
inline constexpr std::uint32_t kUserFriendly = 1;
}  // namespace url_modes

// The public options: what of the URL is kept besides its host. Only the
// seven lowest bits are read. User name and password, when kept, come with
// their separators; a password and the fragment are never kept.
namespace url_options {
inline constexpr std::uint32_t kKeepScheme = 0x1;
inline constexpr std::uint32_t kKeepUserName = 0x2;
inline constexpr std::uint32_t kKeepPort = 0x4;
inline constexpr std::uint32_t kKeepPath = 0x8;
inline constexpr std::uint32_t kKeepQuery = 0x10;
inline constexpr std::uint32_t kKeepTrailingSlash = 0x20;
inline constexpr std::uint32_t kPreserveCase = 0x40;
// Scheme, port, path and query.
inline constexpr std::uint32_t kDefault = 29;
}  // namespace url_options

// The shortcut with the default options.
struct IUrlNormalizer : IObject {
  static constexpr iid_t kIid = 0x7916923b;

  // UTF-8 in, narrow text out in the form `*mode` names.
  virtual result_t Normalize(const UrlBytes* input, const std::uint32_t* mode, string_t* out) = 0;
  // As above; a scheme before "//" need not begin with a letter. `reserved`
  // is not read.
  virtual result_t Normalize(const UrlBytes* input, std::uint32_t reserved,
                             const std::uint32_t* mode, string_t* out) = 0;

 protected:
  ~IUrlNormalizer() = default;
};

// Normalization with the caller's options (url_options).
struct IUrlNormalizerWithOptions : IObject {
  static constexpr iid_t kIid = 0xaba741bb;

  virtual result_t Normalize(const UrlBytes* input, const std::uint32_t* mode,
                             std::uint32_t options, string_t* out) = 0;
  // A scheme before "//" need not begin with a letter; `reserved` is not read.
  virtual result_t Normalize(const UrlBytes* input, std::uint32_t reserved,
                             const std::uint32_t* mode, std::uint32_t options,
                             string_t* out) = 0;

 protected:
  ~IUrlNormalizerWithOptions() = default;
};

// Conversions with the default options. `reserved` must be 0 (else
// 0x80000042). A non-zero `any_scheme_start` lets a scheme before "//" begin
// with any character. With bit 0 of `normalize` clear the URL is only
// re-encoded: every component stays, case is kept and nothing is cleaned,
// while escapes, spaces, IDN hosts and the output encoding are still handled.
struct IUrlTransformer : IObject {
  static constexpr iid_t kIid = 0x480e498b;

  virtual result_t TransformToTechnical8(std::uint32_t reserved, std::uint32_t any_scheme_start,
                                         std::uint32_t normalize, const UrlText8* input,
                                         string_t* out) = 0;
  virtual result_t TransformToTechnical16(std::uint32_t reserved, std::uint32_t any_scheme_start,
                                          std::uint32_t normalize, const UrlText16* input,
                                          string_t* out) = 0;
  virtual result_t TransformToUserFriendly8(std::uint32_t reserved,
                                            std::uint32_t any_scheme_start,
                                            std::uint32_t normalize, const UrlText8* input,
                                            wstring_t* out) = 0;
  virtual result_t TransformToUserFriendly16(std::uint32_t reserved,
                                             std::uint32_t any_scheme_start,
                                             std::uint32_t normalize, const UrlText16* input,
                                             wstring_t* out) = 0;

 protected:
  ~IUrlTransformer() = default;
};

namespace class_ids {
inline constexpr clsid_t kUrlNormalizer = 0x2bceb3a9;
}  // namespace class_ids

}  // namespace zun
