// The registry forms of variant values: writing a variant as a registry
// value and reading a registry value into a variant, with or without the
// tag the caller asks for.
#pragma once

#include "platform/registry/registry.h"
#include "zun/data_storage/storage_node.h"

namespace zun::data_storage {

// Value names this long or longer (in UTF-16 units) do not reach the
// registry's wide calls.
inline constexpr std::size_t kMaxWideValueName = 256;

// Writes `value` under `name` in its registry form. An empty variant writes
// nothing (0); a kind the registry does not hold answers 0x8000005D and
// writes nothing; a null reference answers 0x80000046. Registry errors come
// back translated. Throws BadAllocation when memory runs out.
result_t WriteRegistryValue(platform::RegistryKey key, const char* name, const Variant& value);

// Reads the value `name` by the tag `*value` has: empty gives the registry
// type's natural kind (REG_SZ a wide string, REG_BINARY a byte vector,
// REG_DWORD an unsigned 32-bit, REG_QWORD a signed 64-bit, anything else
// leaves it empty); any other tag reads that kind (through the reference for
// a reference tag). `*value` changes only on success. A text that is not a
// decimal number read as an integer answers 0x8000005D, as do kinds the
// registry does not hold. Throws BadAllocation when memory runs out.
result_t ReadRegistryValue(platform::RegistryKey key, const char* name, Variant* value);

// Reads the REG_SZ `name` as narrow text and hands it to `parser`. Another
// registry type or a parser failure answers 0x80010100.
result_t ParseRegistryValue(platform::RegistryKey key, const char* name, Variant* value,
                            IValueFormatter* parser);

}  // namespace zun::data_storage
