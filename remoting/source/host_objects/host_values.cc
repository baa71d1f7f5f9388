#include "remoting/source/host_objects/host_values.h"

#include <exception>
#include <limits>

#include "remoting/source/host_objects/host_translations.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::remoting {
namespace {

using host::HostValue;
using host::HostValueType;

result_t ReadValue(host::HostObject* object, host::property_id_t id, HostValue* value) noexcept {
  *value = HostValue{};
  return HostCodeTranslation(object->GetProperty(id, value));
}

// A framework object read from the host carries a reference for us: drop it
// when the value is not what the caller wanted.
void ReleaseValue(HostValue& value) noexcept {
  if (value.type == HostValueType::kFrameworkObject && value.framework) value.framework->Release();
  value = HostValue{};
}

template <class T>
result_t ReadNumber(host::HostObject* object, host::property_id_t id, T* out) noexcept {
  HostValue value;
  if (result_t r = ReadValue(object, id, &value); Failed(r)) return r;
  const result_t r = HostNumber(value, out);
  ReleaseValue(value);
  return r;
}

}  // namespace

result_t HostNumber(const HostValue& value, std::uint64_t* out) noexcept {
  if (value.type == HostValueType::kEmpty) return results::kNotMatched;
  if (!IsNumeric(value.type)) return results::kInvalidType;
  switch (value.type) {
    case HostValueType::kInt32:
      *out = static_cast<std::uint64_t>(
          static_cast<std::int64_t>(static_cast<std::int32_t>(value.number)));
      break;
    case HostValueType::kUInt32:
      *out = static_cast<std::uint32_t>(value.number);
      break;
    case HostValueType::kBool:
      *out = value.number != 0 ? 1 : 0;
      break;
    default:
      *out = value.number;
      break;
  }
  return results::kOk;
}

result_t HostNumber(const HostValue& value, std::uint32_t* out) noexcept {
  std::uint64_t wide = 0;
  if (result_t r = HostNumber(value, &wide); Failed(r)) return r;
  const bool is_signed = value.type == HostValueType::kInt32 || value.type == HostValueType::kInt64;
  const auto as_signed = static_cast<std::int64_t>(wide);
  const bool fits = is_signed ? as_signed >= std::numeric_limits<std::int32_t>::min() &&
                                    as_signed <= std::numeric_limits<std::uint32_t>::max()
                              : wide <= std::numeric_limits<std::uint32_t>::max();
  if (!fits) return results::kInvalidType;
  *out = static_cast<std::uint32_t>(wide);
  return results::kOk;
}

result_t ReadHostNumber(host::HostObject* object, host::property_id_t id,
                        std::uint32_t* out) noexcept {
  return ReadNumber(object, id, out);
}

result_t ReadHostNumber(host::HostObject* object, host::property_id_t id,
                        std::uint64_t* out) noexcept {
  return ReadNumber(object, id, out);
}

result_t ReadHostDateTime(host::HostObject* object, host::property_id_t id,
                          std::uint64_t* framework_time) noexcept {
  std::uint64_t host_time = 0;
  if (result_t r = ReadHostNumber(object, id, &host_time); Failed(r)) return r;
  return FromHostDateTime(host_time, framework_time) ? results::kOk : results::kUnexpected;
}

result_t WriteHostUInt32(host::HostObject* object, host::property_id_t id,
                         std::uint32_t value) noexcept {
  return HostCodeTranslation(object->SetProperty(id, HostValue::UInt32(value)));
}

result_t WriteHostBool(host::HostObject* object, host::property_id_t id, bool value) noexcept {
  return HostCodeTranslation(object->SetProperty(id, HostValue::Bool(value)));
}

result_t WriteHostDateTime(host::HostObject* object, host::property_id_t id,
                           std::uint64_t framework_time) noexcept {
  std::uint64_t host_time = 0;
  if (!ToHostDateTime(framework_time, &host_time)) return results::kInvalidArgument;
  return HostCodeTranslation(object->SetProperty(id, HostValue::DateTime(host_time)));
}

result_t ReadHostString(host::HostObject* object, host::property_id_t id, wstring_t* out) noexcept {
  std::uint32_t length = 0;
  result_t r =
      HostCodeTranslation(object->GetStringProperty(id, nullptr, 0, &length, host::kCodePageUtf16));
  if (Failed(r)) return r;
  if (length % sizeof(char16_t) != 0) return results::kInvalidType;
  return Guarded(nullptr, nullptr, [&] {
    // Room for the terminator the host writes after the text.
    wstring_t text(out->allocator());
    text.resize(length / sizeof(char16_t) + 1);
    std::uint32_t written = 0;
    result_t read = HostCodeTranslation(object->GetStringProperty(
        id, text.data(), static_cast<std::uint32_t>(text.size() * sizeof(char16_t)), &written,
        host::kCodePageUtf16));
    if (Failed(read)) return read;
    if (written > length) return results::kUnexpected;  // it grew between the two calls
    text.resize(written / sizeof(char16_t));
    *out = std::move(text);
    return results::kOk;
  });
}

result_t WriteHostString(host::HostObject* object, host::property_id_t id,
                         std::u16string_view text) noexcept {
  if (text.size() > std::numeric_limits<std::uint32_t>::max() / sizeof(char16_t))
    return results::kInvalidArgument;
  // An empty text is sent as one terminator: length 0 means "up to the
  // terminator".
  const char16_t empty = 0;
  const auto bytes = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
  return HostCodeTranslation(object->SetStringProperty(id, text.empty() ? &empty : text.data(),
                                                       bytes, host::kCodePageUtf16));
}

result_t ReadHostVariant(host::HostObject* object, host::property_id_t id, Variant* out) noexcept {
  HostValue value;
  if (result_t r = ReadValue(object, id, &value); Failed(r)) return r;
  return Guarded(nullptr, nullptr, [&]() -> result_t {
    switch (value.type) {
      case HostValueType::kEmpty:
        return results::kNotMatched;
      case HostValueType::kInt32:
        *out = Variant::Of<variant_tags::kInt32>(static_cast<std::int32_t>(value.number));
        return results::kOk;
      case HostValueType::kUInt32:
        *out = Variant::Of<variant_tags::kUInt32>(static_cast<std::uint32_t>(value.number));
        return results::kOk;
      case HostValueType::kInt64:
        *out = Variant::Of<variant_tags::kInt64>(static_cast<std::int64_t>(value.number));
        return results::kOk;
      case HostValueType::kUInt64:
        *out = Variant::Of<variant_tags::kUInt64>(value.number);
        return results::kOk;
      case HostValueType::kBool:
        *out = Variant::Of<variant_tags::kBool>(value.number != 0);
        return results::kOk;
      case HostValueType::kDateTime: {
        std::uint64_t time = 0;
        if (!FromHostDateTime(value.number, &time)) return results::kUnexpected;
        *out = Variant::Of<variant_tags::kDateTime>(time);
        return results::kOk;
      }
      case HostValueType::kString: {
        wstring_t text;
        if (result_t r = ReadHostString(object, id, &text); Failed(r)) return r;
        *out = Variant::Of<variant_tags::kWideString>(std::move(text));
        return results::kOk;
      }
      case HostValueType::kFrameworkObject: {
        // The host's reference passes to the variant.
        Variant held;
        held.Reset(variant_tags::kInterface);
        *held.Get<variant_tags::kInterface>() = value.framework;
        value = HostValue{};
        *out = std::move(held);
        return results::kOk;
      }
      default:
        return results::kInvalidType;
    }
  });
}

result_t WriteHostVariant(host::HostObject* object, host::property_id_t id,
                          const Variant& value) noexcept {
  using namespace variant_tags;
  HostValue host_value;
  switch (value.value_tag()) {
    case kBool:
      host_value = HostValue::Bool(*value.Value<kBool>());
      break;
    case kInt8:
      host_value = HostValue::Int32(*value.Value<kInt8>());
      break;
    case kInt16:
      host_value = HostValue::Int32(*value.Value<kInt16>());
      break;
    case kInt32:
      host_value = HostValue::Int32(*value.Value<kInt32>());
      break;
    case kInt64:
      host_value = HostValue::Int64(*value.Value<kInt64>());
      break;
    case kUInt8:
      host_value = HostValue::UInt32(*value.Value<kUInt8>());
      break;
    case kUInt16:
      host_value = HostValue::UInt32(*value.Value<kUInt16>());
      break;
    case kUInt32:
      host_value = HostValue::UInt32(*value.Value<kUInt32>());
      break;
    case kUInt64:
      host_value = HostValue::UInt64(*value.Value<kUInt64>());
      break;
    case kDateTime:
      return WriteHostDateTime(object, id, *value.Value<kDateTime>());
    case kWideString:
      return WriteHostString(object, id, value.Value<kWideString>()->view());
    default:
      return results::kInvalidType;
  }
  return HostCodeTranslation(object->SetProperty(id, host_value));
}

bool VariantTruth(const Variant& value, bool* truth) noexcept {
  using namespace variant_tags;
  if (value.value_tag() == kBool) {
    *truth = *value.Value<kBool>();
    return true;
  }
  std::uint64_t number = 0;
  switch (value.value_tag()) {
    case kInt8:
    case kUInt8:
      number = *static_cast<const std::uint8_t*>(value.ValueAddress());
      break;
    case kInt16:
    case kUInt16:
      number = *static_cast<const std::uint16_t*>(value.ValueAddress());
      break;
    case kInt32:
    case kUInt32:
      number = *static_cast<const std::uint32_t*>(value.ValueAddress());
      break;
    case kInt64:
    case kUInt64:
      number = *static_cast<const std::uint64_t*>(value.ValueAddress());
      break;
    default:
      return false;
  }
  *truth = number != 0;
  return true;
}

bool VariantNumber(const Variant& value, std::uint32_t* number) noexcept {
  using namespace variant_tags;
  std::int64_t wide = 0;
  switch (value.value_tag()) {
    case kInt8:
      wide = *value.Value<kInt8>();
      break;
    case kInt16:
      wide = *value.Value<kInt16>();
      break;
    case kInt32:
      wide = *value.Value<kInt32>();
      break;
    case kUInt8:
      wide = *value.Value<kUInt8>();
      break;
    case kUInt16:
      wide = *value.Value<kUInt16>();
      break;
    case kUInt32:
      wide = *value.Value<kUInt32>();
      break;
    case kInt64:
      wide = *value.Value<kInt64>();
      break;
    case kUInt64: {
      const std::uint64_t u = *value.Value<kUInt64>();
      if (u > std::numeric_limits<std::uint32_t>::max()) return false;
      wide = static_cast<std::int64_t>(u);
      break;
    }
    default:
      return false;
  }
  if (wide < 0 || wide > std::numeric_limits<std::uint32_t>::max()) return false;
  *number = static_cast<std::uint32_t>(wide);
  return true;
}

}  // namespace zun::remoting
