/*
 * Keeps an object's properties as typed entries and checks outside changes against type and rule.
 * Set and SetString serve callers and obey the rule together with the finished flag; PutNumber and
 * PutText serve the object itself and skip both checks. Numbers from callers pass through
 * ConvertNumber as 64-bit patterns, while text goes in and out as UTF-16 with lengths in bytes.
 */
#include "host/objects/property_table.h"

#include <cstring>
#include <limits>

namespace zun::host {
namespace {

// Text returns a reference, so an unknown id needs a string that outlives the call.
const std::u16string& EmptyText() noexcept {
  static const std::u16string empty;
  return empty;
}

}  // namespace

// Refuses a number that the target type cannot hold, and then leaves *number untouched. A kInt32
// of -1 is expected sign-extended to 64 one bits: as kBool it gives 1, as kInt64 or kInt32 it
// passes, as kUInt32 it is refused. An unsigned 5,000,000,000 fails for kUInt32, whose limit is
// 4,294,967,295.
bool ConvertNumber(const HostValue& value, HostValueType type, std::uint64_t* number) noexcept {
  if (!IsNumeric(value.type) || !IsNumeric(type)) return false;
  const bool source_signed =
      value.type == HostValueType::kInt32 || value.type == HostValueType::kInt64;
  const auto as_signed = static_cast<std::int64_t>(value.number);
  if (type == HostValueType::kBool) {
    *number = value.number != 0 ? 1 : 0;
    return true;
  }
  if (source_signed && as_signed < 0) {
    if (type == HostValueType::kInt64) {
      *number = value.number;
      return true;
    }
    if (type == HostValueType::kInt32 && as_signed >= std::numeric_limits<std::int32_t>::min()) {
      *number = value.number;
      return true;
    }
    return false;
  }
  // Not negative from here on.
  std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  if (type == HostValueType::kInt32) largest = std::numeric_limits<std::int32_t>::max();
  if (type == HostValueType::kUInt32) largest = std::numeric_limits<std::uint32_t>::max();
  if (type == HostValueType::kInt64) largest = std::numeric_limits<std::int64_t>::max();
  if (value.number > largest) return false;
  *number = value.number;
  return true;
}

void PropertyTable::Define(property_id_t id, HostValueType type, Rule rule) {
  // Defining an id again changes type and rule but keeps the stored value.
  if (Entry* entry = Find(id)) {
    entry->type = type;
    entry->rule = rule;
    return;
  }
  entries_.push_back(Entry{id, type, rule, type == HostValueType::kString, 0, {}});
}

const PropertyTable::Entry* PropertyTable::Find(property_id_t id) const noexcept {
  for (const Entry& entry : entries_) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

PropertyTable::Entry* PropertyTable::Find(property_id_t id) noexcept {
  // The cast just takes back the const added here; this table is not const.
  return const_cast<Entry*>(static_cast<const PropertyTable*>(this)->Find(id));
}

void PropertyTable::PutNumber(property_id_t id, std::uint64_t number) noexcept {
  // An id that was never defined is ignored.
  if (Entry* entry = Find(id)) {
    entry->number = number;
    entry->has_value = true;
  }
}

void PropertyTable::PutText(property_id_t id, std::u16string text) {
  if (Entry* entry = Find(id)) entry->text = std::move(text);
}

std::uint64_t PropertyTable::Number(property_id_t id, std::uint64_t fallback) const noexcept {
  const Entry* entry = Find(id);
  return entry && entry->has_value ? entry->number : fallback;
}

const std::u16string& PropertyTable::Text(property_id_t id) const noexcept {
  const Entry* entry = Find(id);
  return entry ? entry->text : EmptyText();
}

host_code_t PropertyTable::MayChange(const Entry& entry, bool finished) noexcept {
  switch (entry.rule) {
    case Rule::kConfiguration:
      return finished ? results::kInvalidState : host_codes::kOk;
    // Such a property changes through PutNumber or PutText, not through the callers' setters.
    case Rule::kReport:
      return results::kInvalidState;
    case Rule::kAnyTime:
      return host_codes::kOk;
  }
  return host_codes::kInvalidArgument;
}

host_code_t PropertyTable::Get(property_id_t id, HostValue* value) const noexcept {
  if (!value) return host_codes::kInvalidArgument;
  const Entry* entry = Find(id);
  if (!entry) return host_codes::kPropertyNotFound;
  *value = HostValue{};
  // A string gives its type alone; the text is read with GetString. A number not yet set answers
  // kOk with an empty value.
  if (entry->type == HostValueType::kString) {
    value->type = HostValueType::kString;
  } else if (entry->has_value) {
    value->type = entry->type;
    value->number = entry->number;
  }
  return host_codes::kOk;
}

host_code_t PropertyTable::Set(property_id_t id, const HostValue& value, bool finished) noexcept {
  Entry* entry = Find(id);
  if (!entry) return host_codes::kPropertyNotFound;
  std::uint64_t number = 0;
  // Tested before the rule, so a value that does not fit gives kInvalidArgument even on a frozen
  // property.
  if (!ConvertNumber(value, entry->type, &number)) return host_codes::kInvalidArgument;
  if (host_code_t code = MayChange(*entry, finished); code != host_codes::kOk) return code;
  entry->number = number;
  entry->has_value = true;
  return host_codes::kOk;
}

host_code_t PropertyTable::GetString(property_id_t id, void* buffer, std::uint32_t size,
                                     std::uint32_t* length,
                                     std::uint32_t code_page) const noexcept {
  if (!length) return host_codes::kInvalidArgument;
  if (code_page != kCodePageUtf16) return host_codes::kInvalidArgument;
  const Entry* entry = Find(id);
  if (!entry) return host_codes::kPropertyNotFound;
  if (entry->type != HostValueType::kString) return host_codes::kInvalidArgument;
  const std::size_t bytes = entry->text.size() * sizeof(char16_t);
  // Keeps length plus terminator within the 32 bits of size.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - sizeof(char16_t))
    return host_codes::kInvalidArgument;
  *length = static_cast<std::uint32_t>(bytes);
  // Callers can ask twice: for the text abc a null buffer gives a length of 6, and the second call
  // needs 8 bytes, since the terminator is not counted. A buffer that is too small still leaves
  // the length set.
  if (!buffer) return host_codes::kOk;
  if (size < bytes + sizeof(char16_t)) return results::kBufferTooSmall;
  // UTF-16LE: the units' bytes in little-endian order, as this machine has them.
  std::memcpy(buffer, entry->text.data(), bytes);
  std::memset(static_cast<char*>(buffer) + bytes, 0, sizeof(char16_t));
  return host_codes::kOk;
}

host_code_t PropertyTable::SetString(property_id_t id, const void* text, std::uint32_t length,
                                     std::uint32_t code_page, bool finished) noexcept {
  if (!text) return host_codes::kInvalidArgument;
  if (code_page != kCodePageUtf16) return host_codes::kInvalidArgument;
  Entry* entry = Find(id);
  if (!entry) return host_codes::kPropertyNotFound;
  if (entry->type != HostValueType::kString) return host_codes::kInvalidArgument;
  if (length % sizeof(char16_t) != 0) return host_codes::kInvalidArgument;
  if (host_code_t code = MayChange(*entry, finished); code != host_codes::kOk) return code;
  try {
    // Built aside, so running out of memory leaves the old text in place.
    std::u16string value;
    // A length of 0 means text that ends in a zero unit, so the empty string is set by pointing at
    // such a unit. A given length is taken as it is, zero units included.
    if (length == 0) {
      // Up to the terminator; the text may sit at any byte address.
      const auto* bytes = static_cast<const unsigned char*>(text);
      for (;; bytes += sizeof(char16_t)) {
        char16_t unit;
        std::memcpy(&unit, bytes, sizeof unit);
        if (unit == 0) break;
        value.push_back(unit);
      }
    } else {
      value.resize(length / sizeof(char16_t));
      std::memcpy(value.data(), text, length);
    }
    entry->text = std::move(value);
    return host_codes::kOk;
  } catch (...) {
    return results::kOutOfMemory;
  }
}

}  // namespace zun::host
