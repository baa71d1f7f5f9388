#include "data_storage/registry_storage/registry_values.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/check/internal_check.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/text_conversion.h"
#include "zun/rtl/win32_result.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;
using platform::RegistryKey;

constexpr std::uint32_t kErrorOutOfMemory = 8;
constexpr std::uint32_t kErrorInvalidData = 13;
constexpr std::uint32_t kErrorBadFormat = 12;
constexpr std::uint32_t kErrorMoreData = 234;
// Texts at least this long are not read as numbers.
constexpr std::uint32_t kNumberTextLimit = 255;
constexpr std::uint32_t kNaturalBuffer = 254;
constexpr std::uint32_t kStringBuffer = 255;

result_t Translate(std::uint32_t error) noexcept { return ResultFromWin32Error(error); }

std::uint8_t* Bytes(void* p) noexcept { return static_cast<std::uint8_t*>(p); }
const std::uint8_t* Bytes(const void* p) noexcept { return static_cast<const std::uint8_t*>(p); }

// ---- Little-endian integers ----

void PutLittleEndian(std::uint64_t value, std::uint8_t* out, std::size_t size) noexcept {
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLittleEndian(const std::uint8_t* in, std::size_t size) noexcept {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{in[i]} << (8 * i);
  return value;
}

// ---- Names ----

// The wide form of a value name for the wide calls; 0x80000046 for a name
// that does not convert or does not fit their name buffer.
result_t WideName(const char* name, wstring_t& out) noexcept {
  if (result_t r = Widen(std::string_view(name), out); Failed(r)) return r;
  return out.size() < kMaxWideValueName ? results::kOk : results::kInvalidArgument;
}

// ---- Decimal text ----

// A decimal integer with optional blanks around it and an optional sign.
bool ParseDecimal(std::string_view text, std::int64_t min, std::uint64_t max,
                  std::uint64_t* bits) noexcept {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (negative) {
    // -min as unsigned, without overflowing.
    const std::uint64_t limit = std::uint64_t{0} - static_cast<std::uint64_t>(min);
    if (magnitude > limit) return false;
    *bits = std::uint64_t{0} - magnitude;
  } else {
    if (magnitude > max) return false;
    *bits = magnitude;
  }
  return true;
}

template <class CharT, class String>
void AssignDecimal(std::uint64_t bits, bool is_signed, String& out) {
  char text[24];
  const auto [end, error] =
      is_signed ? std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(bits))
                : std::to_chars(text, text + sizeof text, bits);
  (void)error;  // 24 characters hold every 64-bit number
  out.clear();
  for (const char* p = text; p != end; ++p) {
    const CharT c = static_cast<CharT>(*p);
    out.append(&c, 1);
  }
}

// ---- Writing ----

std::uint32_t SetRaw(RegistryKey key, const char* name, std::uint32_t type,
                     const std::uint8_t* data, std::size_t size) noexcept {
  constexpr std::uint32_t kErrorInvalidParameter = 87;
  if (size > std::numeric_limits<std::uint32_t>::max()) return kErrorInvalidParameter;
  return platform::RegSetValueExA(key, name, type, size ? data : nullptr,
                                  static_cast<std::uint32_t>(size));
}

result_t SetDword(RegistryKey key, const char* name, std::uint32_t value) noexcept {
  std::uint8_t bytes[4];
  PutLittleEndian(value, bytes, sizeof bytes);
  return Translate(SetRaw(key, name, platform::kRegDword, bytes, sizeof bytes));
}

result_t SetQword(RegistryKey key, const char* name, std::uint64_t value) noexcept {
  std::uint8_t bytes[8];
  PutLittleEndian(value, bytes, sizeof bytes);
  return Translate(SetRaw(key, name, platform::kRegQword, bytes, sizeof bytes));
}

result_t SetBinary(RegistryKey key, const char* name, const std::uint8_t* data,
                   std::size_t size) noexcept {
  return Translate(SetRaw(key, name, platform::kRegBinary, data, size));
}

result_t SetWideString(RegistryKey key, const char* name, const wstring_t& text) {
  wstring_t wide_name;
  if (result_t r = WideName(name, wide_name); Failed(r)) return r;
  std::vector<std::uint8_t> bytes((text.size() + 1) * 2, 0);
  for (std::size_t i = 0; i < text.size(); ++i) PutLittleEndian(text.data()[i], &bytes[2 * i], 2);
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return results::kInvalidArgument;
  return Translate(platform::RegSetValueExW(key, wide_name.c_str(), platform::kRegSz, bytes.data(),
                                            static_cast<std::uint32_t>(bytes.size())));
}

// Runs `write` on the value of tag `Tag` held or referred to; a reference to
// nothing answers 0x80000046.
template <std::uint32_t Tag, class Write>
result_t WithValue(const Variant& value, Write&& write) {
  const VariantValue<Tag>* payload = value.Value<Tag>();
  if (!payload) return results::kInvalidArgument;
  return write(*payload);
}

// ---- Reading ----

std::uint32_t QueryA(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                     std::uint32_t* size) noexcept {
  return platform::RegQueryValueExA(key, name, type, Bytes(data), size);
}

// The stored bytes of a value of at most `limit` bytes, zero-extended.
result_t ReadSmall(RegistryKey key, const char* name, std::uint32_t size, std::uint32_t limit,
                   std::uint64_t* bits) noexcept {
  if (size > limit) return results::kBufferTooSmall;
  std::uint8_t bytes[8] = {};
  std::uint32_t read = limit;
  if (std::uint32_t e = QueryA(key, name, nullptr, bytes, &read); e != 0) return Translate(e);
  *bits = GetLittleEndian(bytes, read);
  return results::kOk;
}

// An integer of `width` bytes (4 or 8): REG_SZ shorter than 255 bytes as
// decimal text, anything else as its bytes.
result_t ReadInteger(RegistryKey key, const char* name, std::uint32_t width, std::uint64_t* bits) {
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (std::uint32_t e = QueryA(key, name, &type, nullptr, &size); e != 0) return Translate(e);
  if (type != platform::kRegSz) return ReadSmall(key, name, size, width, bits);
  if (size >= kNumberTextLimit) return results::kBufferTooSmall;
  char text[kNumberTextLimit];
  std::uint32_t read = sizeof text;
  if (std::uint32_t e = QueryA(key, name, nullptr, text, &read); e != 0) return Translate(e);
  const std::string_view digits(text, ::strnlen(text, read));
  const bool ok = width == 4 ? ParseDecimal(digits, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::uint32_t>::max(), bits)
                             : ParseDecimal(digits, std::numeric_limits<std::int64_t>::min(),
                                            std::numeric_limits<std::uint64_t>::max(), bits);
  if (!ok) return results::kInvalidType;
  if (width == 4) *bits &= 0xffffffffu;
  return results::kOk;
}

result_t ReadDouble(RegistryKey key, const char* name, double* out) noexcept {
  std::uint32_t size = 0;
  if (std::uint32_t e = QueryA(key, name, nullptr, nullptr, &size); e != 0) return Translate(e);
  std::uint64_t bits = 0;
  if (result_t r = ReadSmall(key, name, size, 8, &bits); Failed(r)) return r;
  std::memcpy(out, &bits, sizeof bits);
  return results::kOk;
}

// A REG_DWORD (unsigned) or REG_QWORD (signed) as decimal text; other types
// answer 0x80010100.
template <class CharT, class String>
result_t NumberAsText(std::uint32_t type, const std::uint8_t* data, std::uint32_t size,
                      String& out) {
  if ((type != platform::kRegDword && type != platform::kRegQword) || size > 8)
    return Translate(kErrorBadFormat);
  const std::uint64_t bits = GetLittleEndian(data, size);
  if (type == platform::kRegDword) {
    AssignDecimal<CharT>(bits & 0xffffffffu, false, out);
  } else {
    AssignDecimal<CharT>(bits, true, out);
  }
  return results::kOk;
}

result_t ReadNarrowString(RegistryKey key, const char* name, string_t& out) {
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (std::uint32_t e = QueryA(key, name, &type, nullptr, &size); e != 0) return Translate(e);
  std::string data(size, '\0');
  std::uint32_t read = size;
  if (std::uint32_t e = QueryA(key, name, &type, data.data(), &read); e != 0) return Translate(e);
  data.resize(read);
  if (type != platform::kRegSz) return NumberAsText<char>(type, Bytes(data.data()), read, out);
  if (read <= kStringBuffer) {
    data.resize(::strnlen(data.c_str(), data.size()));
  } else {
    while (!data.empty() && data.back() == '\0') data.pop_back();
  }
  out.assign(data.data(), data.size());
  return results::kOk;
}

result_t ReadWideString(RegistryKey key, const char* name, wstring_t& out) {
  wstring_t wide_name;
  if (result_t r = WideName(name, wide_name); Failed(r)) return r;
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (std::uint32_t e = platform::RegQueryValueExW(key, wide_name.c_str(), &type, nullptr, &size);
      e != 0) {
    return Translate(e);
  }
  std::vector<std::uint8_t> data(size ? size : 1);
  std::uint32_t read = size;
  if (std::uint32_t e =
          platform::RegQueryValueExW(key, wide_name.c_str(), &type, data.data(), &read);
      e != 0) {
    return Translate(e);
  }
  if (type != platform::kRegSz) return NumberAsText<char16_t>(type, data.data(), read, out);
  std::u16string units(read / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(GetLittleEndian(&data[2 * i], 2));
  if (units.size() <= kStringBuffer) {
    units.resize(std::u16string_view(units.c_str()).size());
  } else {
    while (!units.empty() && units.back() == u'\0') units.pop_back();
  }
  out.assign(units.data(), units.size());
  return results::kOk;
}

result_t ReadByteRange(RegistryKey key, const char* name, ByteRange& range) noexcept {
  std::uint32_t size = 0;
  if (std::uint32_t e = QueryA(key, name, nullptr, nullptr, &size); e != 0) return Translate(e);
  const std::size_t room = static_cast<std::size_t>(range.end - range.begin);
  if (size > room) return Translate(kErrorOutOfMemory);
  std::uint32_t read = size;
  if (std::uint32_t e = QueryA(key, name, nullptr, size ? range.begin : nullptr, &read); e != 0)
    return Translate(e);
  range.end = range.begin + read;
  return results::kOk;
}

result_t ReadByteVector(RegistryKey key, const char* name, ByteVector& out) {
  std::uint32_t size = 0;
  if (std::uint32_t e = QueryA(key, name, nullptr, nullptr, &size); e != 0) return Translate(e);
  ByteVector data(size, 0);
  std::uint32_t read = size;
  if (std::uint32_t e = QueryA(key, name, nullptr, size ? data.data() : nullptr, &read); e != 0)
    return Translate(e);
  data.resize(read);
  out = std::move(data);
  return results::kOk;
}

// Reads an integer and stores what `convert` makes of its bits.
template <std::uint32_t Tag>
result_t ReadIntegerInto(RegistryKey key, const char* name, std::uint32_t width, Variant* value) {
  VariantValue<Tag>* target = value->Value<Tag>();
  if (!target) return results::kInvalidArgument;
  std::uint64_t bits = 0;
  if (result_t r = ReadInteger(key, name, width, &bits); Failed(r)) return r;
  if constexpr (Tag == tags::kBool) {
    *target = bits != 0;
  } else {
    *target = static_cast<VariantValue<Tag>>(bits);
  }
  return results::kOk;
}

template <std::uint32_t Tag, class Read>
result_t ReadInto(Variant* value, Read&& read) {
  VariantValue<Tag>* target = value->Value<Tag>();
  if (!target) return results::kInvalidArgument;
  return read(*target);
}

result_t NaturalRead(RegistryKey key, const char* name, Variant* value) {
  wstring_t wide_name;
  if (result_t r = WideName(name, wide_name); Failed(r)) return r;
  std::vector<std::uint8_t> data(kNaturalBuffer);
  std::uint32_t type = 0;
  std::uint32_t size = kNaturalBuffer;
  std::uint32_t e = platform::RegQueryValueExW(key, wide_name.c_str(), &type, data.data(), &size);
  if (e == kErrorMoreData) {
    data.assign(size, 0);
    e = platform::RegQueryValueExW(key, wide_name.c_str(), &type, data.data(), &size);
  }
  if (e != 0) return Translate(e);
  data.resize(size);
  switch (type) {
    case platform::kRegSz:
    case platform::kRegExpandSz:
    case platform::kRegMultiSz: {
      std::u16string units(size / 2, u'\0');
      for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(GetLittleEndian(&data[2 * i], 2));
      if (!units.empty() && units.back() == u'\0') units.pop_back();
      Variant result = Variant::Of<tags::kWideString>(wstring_t(units.data(), units.size()));
      *value = std::move(result);
      return results::kOk;
    }
    case platform::kRegBinary:
      *value = Variant::Of<tags::kByteVector>(ByteVector(data.begin(), data.end()));
      return results::kOk;
    case platform::kRegDword:
      *value = Variant::Of<tags::kUInt32>(
          static_cast<std::uint32_t>(GetLittleEndian(data.data(), size < 4 ? size : 4)));
      return results::kOk;
    case platform::kRegQword:
      *value = Variant::Of<tags::kInt64>(
          static_cast<std::int64_t>(GetLittleEndian(data.data(), size < 8 ? size : 8)));
      return results::kOk;
    default:
      return results::kOk;  // no natural kind: left empty
  }
}

}  // namespace

result_t WriteRegistryValue(RegistryKey key, const char* name, const Variant& value) {
  const std::uint32_t tag = value.tag();
  if (tag == tags::kEmpty) return results::kOk;
  if (!tags::IsValid(tag)) return results::kInvalidType;
  auto dword = [&](std::uint32_t v) { return SetDword(key, name, v); };
  switch (value.value_tag()) {
    case tags::kBool:
      return WithValue<tags::kBool>(value, [&](bool v) { return dword(v ? 1 : 0); });
    case tags::kInt8:
      return WithValue<tags::kInt8>(
          value, [&](std::int8_t v) { return dword(static_cast<std::uint32_t>(std::int32_t{v})); });
    case tags::kInt16:
      return WithValue<tags::kInt16>(value, [&](std::int16_t v) {
        return dword(static_cast<std::uint32_t>(std::int32_t{v}));
      });
    case tags::kInt32:
      return WithValue<tags::kInt32>(
          value, [&](std::int32_t v) { return dword(static_cast<std::uint32_t>(v)); });
    case tags::kUInt32:
      return WithValue<tags::kUInt32>(value, dword);
    case tags::kUInt8:
      return WithValue<tags::kUInt8>(value, [&](std::uint8_t v) { return dword(v); });
    case tags::kUInt16:
      return WithValue<tags::kUInt16>(value, [&](std::uint16_t v) { return dword(v); });
    case tags::kInt64:
      return WithValue<tags::kInt64>(value, [&](std::int64_t v) {
        return SetQword(key, name, static_cast<std::uint64_t>(v));
      });
    case tags::kUInt64:
      return WithValue<tags::kUInt64>(value,
                                      [&](std::uint64_t v) { return SetQword(key, name, v); });
    case tags::kDateTime:
      return WithValue<tags::kDateTime>(value,
                                        [&](std::uint64_t v) { return SetQword(key, name, v); });
    case tags::kDouble:
      return WithValue<tags::kDouble>(value, [&](double v) {
        std::uint8_t bytes[8];
        std::memcpy(bytes, &v, sizeof bytes);
        return SetBinary(key, name, bytes, sizeof bytes);
      });
    case tags::kString:
      return WithValue<tags::kString>(value, [&](const string_t& v) {
        return Translate(SetRaw(key, name, platform::kRegSz, Bytes(v.c_str()), v.size() + 1));
      });
    case tags::kWideString:
      return WithValue<tags::kWideString>(
          value, [&](const wstring_t& v) { return SetWideString(key, name, v); });
    case tags::kByteRange:
      return WithValue<tags::kByteRange>(value, [&](const ByteRange& v) {
        if (v.end < v.begin) return results::kInvalidArgument;
        return SetBinary(key, name, v.begin, static_cast<std::size_t>(v.end - v.begin));
      });
    case tags::kByteVector:
      return WithValue<tags::kByteVector>(
          value, [&](const ByteVector& v) { return SetBinary(key, name, v.data(), v.size()); });
    default:
      // Null, interfaces, objects and references to nothing in particular.
      return results::kInvalidType;
  }
}

result_t ReadRegistryValue(RegistryKey key, const char* name, Variant* value) {
  const std::uint32_t tag = value->tag();
  if (tag == tags::kEmpty) return NaturalRead(key, name, value);
  if (!tags::IsValid(tag)) return results::kInvalidType;
  switch (value->value_tag()) {
    case tags::kBool:
      return ReadIntegerInto<tags::kBool>(key, name, 4, value);
    case tags::kInt8:
      return ReadIntegerInto<tags::kInt8>(key, name, 4, value);
    case tags::kUInt8:
      return ReadIntegerInto<tags::kUInt8>(key, name, 4, value);
    case tags::kInt16:
      return ReadIntegerInto<tags::kInt16>(key, name, 4, value);
    case tags::kUInt16:
      return ReadIntegerInto<tags::kUInt16>(key, name, 4, value);
    case tags::kInt32:
      return ReadIntegerInto<tags::kInt32>(key, name, 4, value);
    case tags::kUInt32:
      return ReadIntegerInto<tags::kUInt32>(key, name, 4, value);
    case tags::kInt64:
      return ReadIntegerInto<tags::kInt64>(key, name, 8, value);
    case tags::kUInt64:
      return ReadIntegerInto<tags::kUInt64>(key, name, 8, value);
    case tags::kDateTime:
      return ReadIntegerInto<tags::kDateTime>(key, name, 8, value);
    case tags::kDouble:
      return ReadInto<tags::kDouble>(value, [&](double& v) { return ReadDouble(key, name, &v); });
    case tags::kString:
      return ReadInto<tags::kString>(value,
                                     [&](string_t& v) { return ReadNarrowString(key, name, v); });
    case tags::kWideString:
      return ReadInto<tags::kWideString>(
          value, [&](wstring_t& v) { return ReadWideString(key, name, v); });
    case tags::kByteRange:
      return ReadInto<tags::kByteRange>(value,
                                        [&](ByteRange& v) { return ReadByteRange(key, name, v); });
    case tags::kByteVector:
      return ReadInto<tags::kByteVector>(
          value, [&](ByteVector& v) { return ReadByteVector(key, name, v); });
    default:
      return results::kInvalidType;
  }
}

result_t ParseRegistryValue(RegistryKey key, const char* name, Variant* value,
                            IValueFormatter* parser) {
  std::string text(kNaturalBuffer, '\0');
  std::uint32_t type = 0;
  std::uint32_t size = kNaturalBuffer;
  std::uint32_t e = QueryA(key, name, &type, text.data(), &size);
  std::size_t length = 0;
  if (e == 0) {
    length = ::strnlen(text.c_str(), size);
  } else if (e == kErrorMoreData) {
    text.assign(std::size_t{size} + 1, '\0');
    e = QueryA(key, name, &type, text.data(), &size);
    if (e != 0) return Translate(e);
    length = size;
    if (length > 0 && text[length - 1] == '\0') --length;
  } else {
    return Translate(e);
  }
  if (type != platform::kRegSz) return Translate(kErrorInvalidData);
  if (length > std::numeric_limits<std::uint32_t>::max()) return Translate(kErrorInvalidData);
  if (Failed(parser->Parse(text.c_str(), static_cast<std::uint32_t>(length), value)))
    return Translate(kErrorInvalidData);
  return results::kOk;
}

}  // namespace zun::data_storage
