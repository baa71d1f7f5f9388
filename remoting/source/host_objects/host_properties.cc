#include "remoting/source/host_objects/host_properties.h"

#include "remoting/source/host_objects/host_translations.h"
#include "remoting/source/host_objects/host_values.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::remoting {
namespace {

namespace properties = host::properties;

result_t CloseNow(AttachedHostObject& attached, Variant* value) noexcept {
  if (!value) return results::kUnspecified;
  std::uint32_t requested = 0;
  if (Failed(ReadHostNumber(attached.get(), properties::kCloseRequested, &requested)) ||
      requested == 0)
    return results::kUnspecified;
  const result_t closed = HostCodeTranslation(attached.Close());
  *value = Variant::Of<variant_tags::kInt32>(closed);
  return results::kOk;
}

}  // namespace

result_t GetHostProperty(AttachedHostObject& attached, std::uint32_t id, Variant* value) noexcept {
  host::HostObject* object = attached.get();
  if (!object) return results::kPlatformUnspecified;
  if (id == kCloseNowProperty) return CloseNow(attached, value);
  if (!value) return results::kInvalidArgument;
  return Guarded(nullptr, nullptr, [&]() -> result_t {
    switch (id) {
      case properties::kAccessMode: {
        std::uint32_t access = 0;
        if (result_t r = ReadHostNumber(object, id, &access); Failed(r)) return r;
        *value = Variant::Of<variant_tags::kUInt32>(FrameworkAccessTranslation(access));
        return results::kOk;
      }
      case properties::kFullName:
      case properties::kName: {
        wstring_t text;
        if (result_t r = ReadHostString(object, id, &text); Failed(r)) return r;
        *value = Variant::Of<variant_tags::kWideString>(std::move(text));
        return results::kOk;
      }
      case properties::kCloseRequested: {
        std::uint32_t set = 0;
        if (result_t r = ReadHostNumber(object, id, &set); Failed(r)) return r;
        *value = Variant::Of<variant_tags::kBool>(set != 0);
        return results::kOk;
      }
      default:
        return ReadHostVariant(object, id, value);
    }
  });
}

result_t SetHostProperty(AttachedHostObject& attached, std::uint32_t id,
                         const Variant& value) noexcept {
  host::HostObject* object = attached.get();
  if (!object) return results::kPlatformUnspecified;
  switch (id) {
    case properties::kAccessMode: {
      std::uint32_t access = 0;
      if (!VariantNumber(value, &access)) return results::kInvalidType;
      return WriteHostUInt32(object, id, HostAccessTranslation(access));
    }
    case properties::kFullName:
    case properties::kName:
      if (value.value_tag() != variant_tags::kWideString) return results::kInvalidType;
      return WriteHostString(object, id, value.Value<variant_tags::kWideString>()->view());
    case properties::kCloseRequested: {
      bool set = false;
      if (!VariantTruth(value, &set)) return results::kInvalidType;
      return WriteHostBool(object, id, set);
    }
    default:
      return WriteHostVariant(object, id, value);
  }
}

}  // namespace zun::remoting
