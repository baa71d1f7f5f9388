/*
 * Recognize walks the buffer once, adding points and per-language hits to a local Scores: comment
 * marks are handled in the loop itself, keywords by ScoreKeyword at each offset with four bytes
 * left. The points say whether there is enough evidence, and the hit counts say which language it
 * speaks for. The walk ends early once the points suffice or too many binary bytes turn up. The
 * winner then has to be a wanted format before a verdict is created. Nothing is kept between
 * calls, so a call with more data starts from zero.
 */
#include "format_recognizer/text/script_comment_agent.h"

#include "format_recognizer/placeholders/placeholder_agents.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kVbScript = 0x5a0f32fe;
constexpr std::uint32_t kBatch = 0xf469ff32;
constexpr std::uint32_t kJavaScript = 0x8940e804;
constexpr std::size_t kMinimumSize = 16;
constexpr std::size_t kBytesWanted = 512;
// Bytes that no script holds; this many more than the score end the pass.
constexpr std::uint32_t kMaxBadBytes = 10;

// The 16 and 512 repeat kMinimumSize and kBytesWanted, so change them together.
constexpr FormatDescriptor kDescriptors[] = {
    {kVbScript, 0, 16, 512, 0, 50, 0},
    {kBatch, 0, 16, 512, 0, 50, 0},
    {kJavaScript, 0, 16, 512, 0, 50, 0},
};

// score sums weights, while js, vbs and bat count hits: "@echo" adds 4 to score but 1 to bat.
// candidate matters only when no language has strictly the most hits.
struct Scores {
  std::uint32_t score = 0;
  std::uint32_t js = 0;
  std::uint32_t vbs = 0;
  std::uint32_t bat = 0;
  std::uint32_t bad = 0;
  std::uint32_t candidate = 0;  // 0: none
};

// Four bytes with bit 0x20 set in each, so that letters compare without
// regard to case (a zero byte reads as a space, '@' as '`').
bool WordIs(const std::uint8_t* at, const char (&word)[5]) noexcept {
  // Only the data gets the bit, so each word in the tables must already be written with 0x20 set.
  // There is no bounds check: the caller guarantees four readable bytes.
  for (int k = 0; k < 4; ++k)
    if (static_cast<std::uint8_t>(at[k] | 0x20) != static_cast<std::uint8_t>(word[k])) return false;
  return true;
}

template <std::size_t N>
bool WordIsAny(const std::uint8_t* at, const char (&words)[N][5]) noexcept {
  for (const auto& w : words)
    if (WordIs(at, w)) return true;
  return false;
}

// Words match at any offset, not only at word starts: "children " scores as "ren ". The first
// matching branch wins. n is needed only by the branches that look past the fourth byte.
void ScoreKeyword(Scores& s, const std::uint8_t* b, std::size_t i, std::size_t n,
                  std::uint8_t previous) noexcept {
  const std::uint8_t* at = b + i;
  const std::uint32_t line_bonus = (i > 0 && previous == '\n') ? 2 : 0;
  const std::uint32_t at_bonus = (i > 0 && previous == '@') ? 2 : 0;
  auto batch_word = [&](std::uint32_t weight) {
    ++s.bat;
    // A batch word never replaces a candidate set earlier, unlike the VBScript branches below.
    if (s.candidate == 0) s.candidate = kBatch;
    s.score += weight + at_bonus;
  };
  static const char kBatch1[][5] = {"find", "for ", "set ", "call", "copy"};
  static const char kBatch2[][5] = {"ren ", "echo", "goto", "ctty"};
  static const char kBatch4[][5] = {" %0 ", "rem ", ".bat", "`if "};
  static const char kVbs[][5] = {"dim ", "fso ", "fso,", "msgb", "wscr"};
  if (WordIsAny(at, kBatch1)) {
    batch_word(1);
  } else if (WordIsAny(at, kBatch2)) {
    batch_word(2);
  } else if (WordIsAny(at, kBatch4)) {
    batch_word(4);
  } else if (WordIsAny(at, kVbs)) {
    ++s.vbs;
    s.candidate = kVbScript;
    s.score += 2 + line_bonus;
  } else if (WordIs(at, "opti")) {
    // Elsewhere in a line the word still adds 2 points but speaks for no language.
    if (i == 0 || previous == '\n') {
      ++s.vbs;
      s.candidate = kVbScript;
    }
    s.score += 2 + line_bonus;
  } else if (WordIs(at, "next")) {
    ++s.vbs;
    s.score += 1 + line_bonus;
  } else if (WordIs(at, "on e")) {
    // The length test must come first, as the second word reads bytes 4 to 7.
    if (i + 8 <= n && WordIs(at + 4, "rror")) {
      ++s.vbs;
      s.candidate = kVbScript;
      s.score += 4;
    } else {
      s.score += 1;
    }
  } else if (WordIs(at, "var ")) {
    ++s.js;
    s.score += 3 + line_bonus;
  } else if (WordIs(at, "for(")) {
    ++s.js;
    s.score += 2 + line_bonus;
  } else if (WordIs(at, "this") || WordIs(at, " nul")) {
    // A fifth byte completes "this." or " null" and earns a hit and 2 extra points; without it the
    // word adds points only.
    const std::uint8_t follower = WordIs(at, "this") ? '.' : 'l';
    if (i + 5 <= n && static_cast<std::uint8_t>(at[4] | 0x20) == follower) {
      ++s.js;
      s.score += 2;
    }
    s.score += 2 + line_bonus;
  } else if (WordIs(at, "new ")) {
    // An ambiguous word: it goes to VBScript only if that already leads JavaScript, and a tie goes
    // to JavaScript.
    if (s.js < s.vbs) {
      ++s.vbs;
      s.candidate = kVbScript;
    } else {
      ++s.js;
      s.candidate = kJavaScript;
    }
    s.score += 1 + line_bonus;
  }
}

}  // namespace

std::span<const FormatDescriptor> ScriptCommentAgent::Descriptors() noexcept {
  return kDescriptors;
}

result_t ScriptCommentAgent::GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                                        std::uint32_t* count,
                                        const FormatDescriptor** table) noexcept {
  return AnnounceFormats(kDescriptors, version, descriptor_size, count, table);
}

result_t ScriptCommentAgent::Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                                       const AgentParams* params,
                                       IAgentVerdict** verdict) noexcept {
  if (!begin || !end || end < begin || !params || !verdict) return results::kInvalidArgument;
  const std::size_t n = static_cast<std::size_t>(end - begin);
  const bool more = params->moreDataFollows != 0;
  if (n < kMinimumSize) return more ? results::kBufferTooSmall : results::kNotMatched;

  Scores s;
  bool line_start = true;
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = begin[i];
    if (c == '\n') {
      line_start = true;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      const bool was_line_start = line_start;
      line_start = false;
      // Blanks before the slash are allowed. The 4 points settle the score, so the check further
      // down normally ends the pass on this same byte.
      if (was_line_start && i + 2 <= n && c == '/' &&
          (begin[i + 1] == '/' || begin[i + 1] == '*')) {
        s.score += 4;
        ++s.js;
        s.candidate = kJavaScript;
      }
    }
    const bool comment_mark = c == '\'' || c == ':';
    // Unlike slashes, these marks count only directly after a newline or at the first byte, not
    // when indented.
    if (comment_mark && (i == 0 || previous == '\n')) {
      s.score += 2;
      if (c == '\'') {
        ++s.vbs;
        s.candidate = kVbScript;
      } else {
        ++s.bat;
        s.candidate = kBatch;
      }
    }
    if (!comment_mark && c != 0x07 && c != '\t' && c != '\r' && c != '\n') {
      // The first ordinary byte after the score has settled ends the pass.
      if (s.score > 3 && s.bad <= s.score) break;
      if (c < 0x20 || c > 0xF8) {
        // The eleventh bad byte drops whatever was scored.
        if (++s.bad > kMaxBadBytes) {
          s.candidate = 0;
          s.score = 0;
          break;
        }
      }
    }
    if (i + 4 <= n) ScoreKeyword(s, begin, i, n, previous);
    previous = c;
  }

  std::uint32_t confidence = 50;
  if (s.score < 4) {
    s.candidate = 0;
    // Some hits but under 4 points: more data may settle it. With no hits at all the answer is a
    // plain no, even if more follows.
    if (params->moreDataFollows == 1 && (s.js || s.vbs || s.bat)) return results::kBufferTooSmall;
  } else if (s.vbs > s.js && s.vbs > s.bat) {
    s.candidate = kVbScript;
  } else if (s.bat > s.js && s.bat > s.vbs) {
    s.candidate = kBatch;
  } else if (s.js > s.bat && s.js > s.vbs) {
    s.candidate = kJavaScript;
    confidence = 95;
  }
  // On a tie the candidate from the pass stands with confidence 50; it is still 0 if no branch set
  // one.
  if (s.candidate == 0 || !IsWanted(*params, s.candidate)) return results::kNotMatched;
  if (result_t r = CreateAgentVerdict(locator(), nullptr, s.candidate, confidence, verdict);
      Failed(r))
    return r;
  return more && n < kBytesWanted ? kPartialOk : results::kOk;
}

}  // namespace zun::format_recognizer
