// The text agent's pattern table: the signs by which the format recognizer
// tells a text format from a file's text. A match of a row's expression stands
// for the row's format id; rows are tried in table order.
//
// The expressions are search patterns (use regex_search). `^` matches at the
// start of the text and after every newline: that is xpressive's default, for
// it is turned off only by compiling with `regex_constants::single_line`
// (which the table does not) or, at the start of the text only, by searching
// with `regex_constants::match_not_bol`.
//
// An sregex may be shared by threads that search at the same time; each
// search needs its own match_results.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/xpressive/xpressive_dynamic.hpp>

namespace zun {

struct TextPatternSource {
  std::string_view pattern;  // xpressive's ECMAScript dialect
  std::uint32_t format_id;
};

inline constexpr std::size_t kTextPatternCount = 17;

// The patterns as text, each with the format its match stands for: saved web
// pages and mail (rows 1 to 3), drawings, batch files and VBScript (rows 4 to
// 9), HTML (rows 10 to 17).
inline constexpr std::array<TextPatternSource, kTextPatternCount> kTextPatternSources{{
    {R"re(^From: [ \t<"]*Saved by)re", 0xe0919a60u},
    {R"re(^From: )re", 0xbe515c02u},
    {R"re(^Content-Location: (http|file)://)re", 0xe0919a60u},
    {R"re(<VisioDocument )re", 0x6b292e1fu},
    {R"re(^[ \t]*@?(?i:echo) )re", 0xf469ff32u},
    {R"re(^@?(?i:rem ))re", 0xf469ff32u},
    {R"re(^[ \t]*(?i:dim ))re", 0x5a0f32feu},
    {R"re(\b(?i:Wscript)\.)re", 0x5a0f32feu},
    {R"re(\b(?i:CreateObject)\s*\()re", 0x5a0f32feu},
    {R"re(<!(?i:doctype html))re", 0x3b516e84u},
    {R"re(<(?i:head))re", 0x3b516e84u},
    {R"re(<(?i:title))re", 0x3b516e84u},
    {R"re(<(?i:html))re", 0x3b516e84u},
    {R"re(<(?i:body))re", 0x3b516e84u},
    {R"re(<(?i:script))re", 0x3b516e84u},
    {R"re(<(?i:table))re", 0x3b516e84u},
    {R"re(<(?i:a href=))re", 0x3b516e84u},
}};

struct TextPattern {
  boost::xpressive::sregex regex;
  std::uint32_t format_id;
};

using TextPatternTable = std::array<TextPattern, kTextPatternCount>;

// The compiled table, in the order of kTextPatternSources. Compiled on the
// first call, once, safely from any number of threads; never at module load,
// so a process that never recognizes a text format never pays for it.
const TextPatternTable& TextAgentPatterns();

}  // namespace zun
