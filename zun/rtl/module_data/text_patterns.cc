#include "zun/rtl/module_data/text_patterns.h"

namespace zun {

namespace {

TextPatternTable CompileTextPatterns() {
  TextPatternTable table;
  for (std::size_t i = 0; i < kTextPatternCount; ++i) {
    const TextPatternSource& source = kTextPatternSources[i];
    table[i].regex =
        boost::xpressive::sregex::compile(source.pattern.begin(), source.pattern.end());
    table[i].format_id = source.format_id;
  }
  return table;
}

}  // namespace

const TextPatternTable& TextAgentPatterns() {
  // A function-local static: the language makes its one-time set-up
  // thread-safe, and it runs on first use rather than at load.
  static const TextPatternTable table = CompileTextPatterns();
  return table;
}

}  // namespace zun
