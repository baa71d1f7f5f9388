// Host property values as the framework reads and writes them: numbers of
// a requested width, framework variants, texts.
#pragma once

#include <cstdint>

#include "zun/host/host_objects.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"
#include "zun/serialization/variant.h"

namespace zun::remoting {

// A number of the requested width from a host value: signed sources are
// sign-extended, unsigned ones zero-extended, booleans are 0 or 1, 64-bit
// values are taken whole. 0x8000004a for a value that is not there, and
// 0x8000005d for one that is not a number or does not fit 32 bits.
result_t HostNumber(const host::HostValue& value, std::uint32_t* out) noexcept;
result_t HostNumber(const host::HostValue& value, std::uint64_t* out) noexcept;

// Reads property `id` of `object` as a number: the host's failure
// translated, then as HostNumber.
result_t ReadHostNumber(host::HostObject* object, host::property_id_t id,
                        std::uint32_t* out) noexcept;
result_t ReadHostNumber(host::HostObject* object, host::property_id_t id,
                        std::uint64_t* out) noexcept;
// A date-time property as a framework time (0x80000040 for one before 1601).
result_t ReadHostDateTime(host::HostObject* object, host::property_id_t id,
                          std::uint64_t* framework_time) noexcept;
result_t WriteHostUInt32(host::HostObject* object, host::property_id_t id,
                         std::uint32_t value) noexcept;
result_t WriteHostBool(host::HostObject* object, host::property_id_t id, bool value) noexcept;
// 0x80000046 for a time the host cannot hold.
result_t WriteHostDateTime(host::HostObject* object, host::property_id_t id,
                           std::uint64_t framework_time) noexcept;

// A text property (code page 1200) into `out`, which keeps its allocator.
// 0x8000005d when the host's text is not whole UTF-16 units.
result_t ReadHostString(host::HostObject* object, host::property_id_t id, wstring_t* out) noexcept;
result_t WriteHostString(host::HostObject* object, host::property_id_t id,
                         std::u16string_view text) noexcept;

// Property `id` in the variant type that matches the host's type (strings
// as wide strings, date-times converted, framework objects as interfaces).
// 0x8000004a when the host has no value, 0x8000005d for a host object.
result_t ReadHostVariant(host::HostObject* object, host::property_id_t id, Variant* out) noexcept;
// The variant's value as the host type that matches it; 0x8000005d for a
// variant without a host form.
result_t WriteHostVariant(host::HostObject* object, host::property_id_t id,
                          const Variant& value) noexcept;

// A variant's number or boolean as bool (non-zero is true); false when it
// holds neither.
bool VariantTruth(const Variant& value, bool* truth) noexcept;
// A variant's number as 32 bits; false when it holds none or it does not fit.
bool VariantNumber(const Variant& value, std::uint32_t* number) noexcept;

}  // namespace zun::remoting
