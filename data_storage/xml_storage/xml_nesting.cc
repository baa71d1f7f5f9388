/*
 * Answers from the byte scan when its bound settles the question, and from the exact walk
 * otherwise.
 */
#include "data_storage/xml_storage/xml_nesting.h"

#include "data_storage/xml_storage/xml_nesting_scan.h"
#include "data_storage/xml_storage/xml_nesting_walk.h"

namespace zun::data_storage {

const char* FindNestingBeyond(const char* text, std::uint32_t limit) {
  const std::uint32_t bound = ScanNestingBound(text, limit);
  // The first test matters for a limit of 0xFFFFFFFF, which kNoNestingBound would otherwise
  // satisfy.
  if (bound != kNoNestingBound && bound <= limit) return nullptr;
  return WalkNesting(text, limit);
}

}  // namespace zun::data_storage
