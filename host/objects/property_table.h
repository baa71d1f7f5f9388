// The numbered properties of one host object: each id has a fixed type and
// a rule for who may change it when. The object's own code sets values
// freely (Put*); callers go through Get / Set, which apply the rules and
// answer host codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zun/host/host_objects.h"

namespace zun::host {

class PropertyTable {
 public:
  enum class Rule {
    kConfiguration,  // set by callers until the object is finished
    kReport,         // set by the object only
    kAnyTime,        // set by callers at any time
  };

  PropertyTable() = default;
  PropertyTable(const PropertyTable&) = delete;
  PropertyTable& operator=(const PropertyTable&) = delete;

  // Adds a property without a value (strings: the empty text). Throws
  // std::bad_alloc.
  void Define(property_id_t id, HostValueType type, Rule rule);
  bool Has(property_id_t id) const noexcept { return Find(id) != nullptr; }

  // For the object itself; the id must be defined with that type.
  void PutNumber(property_id_t id, std::uint64_t number) noexcept;
  void PutText(property_id_t id, std::u16string text);
  // The number, or `fallback` when the property has none.
  std::uint64_t Number(property_id_t id, std::uint64_t fallback = 0) const noexcept;
  const std::u16string& Text(property_id_t id) const noexcept;

  // As HostObject's property operations; `finished`: the object is past
  // sysCreateObjectDone.
  host_code_t Get(property_id_t id, HostValue* value) const noexcept;
  host_code_t Set(property_id_t id, const HostValue& value, bool finished) noexcept;
  host_code_t GetString(property_id_t id, void* buffer, std::uint32_t size, std::uint32_t* length,
                        std::uint32_t code_page) const noexcept;
  host_code_t SetString(property_id_t id, const void* text, std::uint32_t length,
                        std::uint32_t code_page, bool finished) noexcept;

 private:
  struct Entry {
    property_id_t id;
    HostValueType type;
    Rule rule;
    bool has_value = false;
    std::uint64_t number = 0;
    std::u16string text;
  };

  const Entry* Find(property_id_t id) const noexcept;
  Entry* Find(property_id_t id) noexcept;
  static host_code_t MayChange(const Entry& entry, bool finished) noexcept;

  std::vector<Entry> entries_;
};

// `value` as a number of `type`: signed values must fit, unsigned ones too;
// a boolean takes any number (non-zero is true). False for a value that is
// not numeric or does not fit.
bool ConvertNumber(const HostValue& value, HostValueType type, std::uint64_t* number) noexcept;

}  // namespace zun::host
