// PropertyTable: an object's own properties by 32-bit id (the ones it keeps
// beside those of its host object), in id order, and the enumerator over a
// copy of them. One object's, used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>

#include "zun/remoting/io_object_interfaces.h"
#include "zun/rtl/result.h"

namespace zun::remoting {

class PropertyTable {
 public:
  // A copy of property `id`; 0x8000004c when the table has none.
  result_t Get(std::uint32_t id, Variant* value) const noexcept;
  // Replaces an earlier value of `id`.
  result_t Set(std::uint32_t id, const Variant& value) noexcept;
  bool Has(std::uint32_t id) const noexcept { return entries_.count(id) != 0; }
  // A new enumerator (one reference) over a copy of the entries.
  result_t Enumerate(IPropertyEnumerator** enumerator) const noexcept;
  result_t Count(std::uint32_t* count) const noexcept;
  void Clear() noexcept { entries_.clear(); }

 private:
  std::map<std::uint32_t, Variant> entries_;
};

}  // namespace zun::remoting
