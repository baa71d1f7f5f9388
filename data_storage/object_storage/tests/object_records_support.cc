/*
 * Describes Probe's fields to the serializer and builds sample records that differ by number.
 */
#include "data_storage/object_storage/tests/object_records.h"

#include <string>

namespace zun::data_storage::testing {

ZUN_DEFINE_SERIALIZABLE(Probe, ZUN_FIELD(Probe, label), ZUN_FIELD(Probe, value),
                        ZUN_FIELD(Probe, list))

Probe MakeProbe(int n) {
  Probe p;
  const std::string text = "probe " + std::to_string(n);
  p.label = wstring_t(std::u16string(text.begin(), text.end()).c_str());
  // MakeProbe(2) gives "probe 2", 11 and {2, 2, 3}; n = 0 gives a negative value, -3.
  p.value = n * 7 - 3;
  p.list = {static_cast<std::uint32_t>(n), 2, 3};
  return p;
}

}  // namespace zun::data_storage::testing
