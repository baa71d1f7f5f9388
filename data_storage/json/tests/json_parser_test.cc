/*
 * Checks the parser from both sides: which texts it accepts and what tree they give, and which it
 * refuses, with what code and at what position. Accepted texts are mostly written back in compact
 * form and compared, or read as a single string through StringOf. Refused ones must leave the top
 * slot null and the allocator without live blocks. Broken texts often go through ParseExact, whose
 * tight copy exposes reads past the end, and the memory test repeats one large parse with growing
 * budgets.
 */
#include "data_storage/json/json_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data_storage/json/json_array.h"
#include "data_storage/json/json_object.h"
#include "data_storage/json/json_scalar.h"
#include "data_storage/json/tests/json_test_support.h"

namespace zun::json {
namespace {

using testing::BudgetAllocator;
using testing::kCompact;
using testing::Parsed;
using testing::Written;

// Parses from a heap block of exactly the text's size, so that a read past
// the end shows up under AddressSanitizer.
result_t ParseExact(std::string_view text, IAllocator* allocator, JsonSlot* top,
                    std::size_t* position = nullptr) {
  // The copy has no terminating zero, so the parser can rely on the length alone.
  const std::unique_ptr<char[]> copy(new char[text.size() ? text.size() : 1]);
  std::copy(text.begin(), text.end(), copy.get());
  return ParseJson(std::string_view(copy.get(), text.size()), allocator, top, position);
}

std::string StringOf(std::string_view json) {
  const JsonValueHolder value = Parsed(json);
  EXPECT_TRUE(value && value->AsScalar()) << json;
  // A failed EXPECT does not leave the function, so this return keeps the lines below from using a
  // null pointer.
  if (!value || !value->AsScalar()) return {};
  EXPECT_EQ(value->AsScalar()->kind(), ScalarKind::kString);
  // Copied, since the holder destroys the scalar and its text on return.
  return std::string(value->AsScalar()->text());
}

// The parser is lenient in places: it skips a trailing comma and keeps unquoted tokens as they
// are, so "nul" or "1:2" passes through unchanged. Compact output makes such choices visible.
TEST(JsonParserTest, ReadsWhatItAccepts) {
  const struct {
    const char* text;
    const char* written;  // compact
  } kCases[] = {
      {R"({"a":1,"a":2})", R"({"a":1,"a":2})"},  // keys may repeat
      {"[1,2,]", "[1,2]"},                       // trailing commas are skipped
      {R"({"a":1,})", R"({"a":1})"},
      {" \r\n\t[ 1 , { } , [ ] ] ", "[1,{},[]]"},
      {"[nul,null,Null]", "[nul,null,Null]"},
      {"[1:2,-0.5e+3,true,x]", "[1:2,-0.5e+3,true,x]"},  // tokens are not checked
      {R"(["a\/b\"\\\b\f\n\r\t"])", R"(["a\/b\"\\\b\f\n\r\t"])"},
      {"42", "42"},
      {R"("top")", R"("top")"},
      {"null", "null"},
  };
  for (const auto& c : kCases) {
    const JsonValueHolder value = Parsed(c.text);
    EXPECT_EQ(Written(value.get(), kCompact), c.written) << c.text;
  }
  const JsonValueHolder tokens = Parsed("[nul,null,Null]");
  JsonArray* array = tokens->AsArray();
  ASSERT_EQ(array->size(), 3u);
  EXPECT_EQ(array->ValueAt(0)->AsScalar()->kind(), ScalarKind::kPlain);
  // Only the exact token null becomes an empty slot; "nul" and "Null" stay plain scalars with
  // their text.
  EXPECT_EQ(array->ValueAt(1), nullptr);
  EXPECT_EQ(array->ValueAt(2)->AsScalar()->text(), "Null");
}

// The codes separate three situations: kNotFound when no colon follows a key, even at the end of
// the text, kInvalidState when the text ends where more of a value or list was due, and
// kUnexpected for a wrong character, an unterminated string or a bad escape.
TEST(JsonParserTest, RefusesWithTheRightCode) {
  const struct {
    const char* text;
    result_t result;
  } kCases[] = {
      {R"({"a"=>1})", results::kNotFound},  // no ":"
      {R"({"a" 1})", results::kNotFound},
      {R"({"a")", results::kNotFound},
      {R"({"a":1 "b":2})", results::kUnexpected},
      {"[1 2]", results::kUnexpected},
      {"[,]", results::kUnexpected},
      {R"({"a":})", results::kUnexpected},
      {"{1:2}", results::kUnexpected},
      {"}", results::kUnexpected},
      {"=", results::kUnexpected},
      {R"("abc)", results::kUnexpected},  // unterminated
      {R"("ab\)", results::kUnexpected},
      {R"("\x")", results::kUnexpected},  // unknown escape
      {R"("\u12")", results::kUnexpected},
      {R"("\uZZZZ")", results::kUnexpected},
      {R"("\ud83d\uZZZZ")", results::kUnexpected},
      {"", results::kInvalidState},  // the text ended where a value was needed
      {" \n", results::kInvalidState},
      {"[", results::kInvalidState},
      {"[1", results::kInvalidState},
      {"[1,", results::kInvalidState},
      {"{", results::kInvalidState},
      {R"({"a":)", results::kInvalidState},
      {R"({"a":1,)", results::kInvalidState},
  };
  for (const auto& c : kCases) {
    // The slot starts with a junk address, so the null seen afterwards must have been stored by
    // the parser.
    JsonSlot top = reinterpret_cast<JsonSlot>(&top);  // not null on entry
    // A new allocator for each case, so that blocks left behind are charged to the text that
    // caused them.
    BudgetAllocator allocator;
    EXPECT_EQ(ParseExact(c.text, &allocator, &top), c.result) << c.text;
    EXPECT_EQ(top, nullptr) << c.text;
    EXPECT_EQ(allocator.live_blocks(), 0) << c.text;
    EXPECT_EQ(allocator.refs(), 0u) << c.text;
  }
  EXPECT_EQ(ParseJson("1", nullptr, nullptr), results::kInvalidArgument);
}

TEST(JsonParserTest, UnicodeEscapesBecomeUtf8) {
  // For the pair d83d, de00 the offsets 0x3d and 0x200 combine to 0x10000 + 0xf400 + 0x200 =
  // 0x1f600, four bytes in UTF-8. An unpaired half is encoded by itself in three bytes. One
  // expected text is split into two literals because the A would otherwise be read as another hex
  // digit.
  const struct {
    const char* json;
    std::string text;
  } kCases[] = {
      {R"("\u0041")", "A"},
      {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a surrogate pair: one code point
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF"},
      {R"("\ud83d")", "\xED\xA0\xBD"},  // unpaired surrogates keep their own form
      {R"("\ude00\ud83d")", "\xED\xB8\x80\xED\xA0\xBD"},
      {R"("\ud83dx")", "\xED\xA0\xBDx"},
      {R"("\ud83d\u0041")",
       "\xED\xA0\xBD"
       "A"},
      {R"("\ud83d\n")", "\xED\xA0\xBD\n"},
      {R"("\u0000")", std::string(1, '\0')},
  };
  for (const auto& c : kCases) EXPECT_EQ(StringOf(c.json), c.text) << c.json;
}

// Strings are scanned eight bytes at a time: the quote or backslash that
// ends a run is found at every place in the word, after bytes one bit away
// from either and after bytes with the high bit set.
TEST(JsonParserTest, StringsEndAndEscapeAtEveryPlace) {
  // 0xa2 and 0xdc are the quote and the backslash with the high bit set, '#' and ']' the same two
  // with the lowest bit flipped. A word test that lets bits or carries leak between bytes would
  // stop at one of these.
  for (const char filler : {'a', '!', '#', '[', ']', '\x00', '\xa2', '\xdc', '\x7f'}) {
    // Lengths up to 19 cover two full words and a rest of three bytes.
    for (std::size_t n = 0; n < 20; ++n) {
      const std::string run(n, filler);
      EXPECT_EQ(StringOf("\"" + run + "\""), run) << int(filler) << " " << n;
      // k runs from 0 to n inclusive, which puts the escape right after the opening quote, right
      // before the closing one and at each place between.
      for (std::size_t k = 0; k <= n; ++k) {
        const std::string head = run.substr(0, k), tail = run.substr(k);
        EXPECT_EQ(StringOf("\"" + head + "\\n" + tail + "\""), head + "\n" + tail)
            << int(filler) << " " << n << " " << k;
      }
      JsonSlot top = nullptr;
      // Without a closing quote the scan reaches the end of the block, where loading a full word
      // would read beyond it.
      EXPECT_EQ(ParseExact("\"" + run, nullptr, &top), results::kUnexpected);
      EXPECT_EQ(top, nullptr);
    }
  }
}

TEST(JsonParserTest, ControlCharactersRoundTrip) {
  std::string text;
  for (int c = 0; c < 0x20; ++c) text.push_back(static_cast<char>(c));
  // Adds the characters escaped by a backslash alone, then 0x7f and a three-byte UTF-8 sequence,
  // which are written unchanged.
  text += "\"\\/\x7f\xe2\x82\xac end";
  JsonObject* object = JsonObject::Create(nullptr);
  const JsonValueHolder holder(object);
  JsonScalar* scalar = JsonScalar::Create(nullptr);
  ASSERT_EQ(scalar->SetText(text), 0);
  *object->Append(text) = scalar;

  // The text serves as key and as value, and both layouts are tried, so each combination has to
  // survive writing and reading.
  for (const JsonWriteOptions& options : {kCompact, JsonWriteOptions{}}) {
    const std::string json = Written(object, options);
    for (const char c : json) {
      // The pretty layout breaks lines with real newlines, so this byte cannot be held against the
      // escaping; the comparison after parsing covers it.
      if (c != '\n') {
        EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "a raw control byte";
      }
    }
    const JsonValueHolder back = Parsed(json);
    ASSERT_TRUE(back && back->AsObject());
    ASSERT_EQ(back->AsObject()->size(), 1u);
    EXPECT_EQ(back->AsObject()->KeyAt(0), text);
    EXPECT_EQ(back->AsObject()->ValueAt(0)->AsScalar()->text(), text);
  }
}

TEST(JsonParserTest, NestingIsLimited) {
  const std::uint32_t limit = kMaxNestingDepth;
  // Exactly at the limit both the parser and the writer must agree to the depth.
  const std::string deepest = std::string(limit, '[') + std::string(limit, ']');
  const JsonValueHolder value = Parsed(deepest);
  EXPECT_EQ(Written(value.get(), kCompact), deepest);

  // Brackets are balanced here, so one level too many is the only reason to refuse.
  const std::string deeper = std::string(limit + 1, '[') + std::string(limit + 1, ']');
  const std::string hostile_arrays(100000, '[');  // 100,000 levels
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += R"({"a":)";
  const std::string& hostile_objects = objects;
  for (const std::string* text : {&deeper, &hostile_arrays, &hostile_objects}) {
    BudgetAllocator allocator;
    JsonSlot top = nullptr;
    std::size_t position = 0;
    EXPECT_EQ(ParseExact(*text, &allocator, &top, &position), results::kUnexpected);
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(allocator.live_blocks(), 0);
    EXPECT_EQ(allocator.refs(), 0u);
    // One object level takes five characters, {"a":, and an array level one, so limit + 1 levels
    // end at 5 * (limit + 1) at the latest.
    EXPECT_LT(position, 5u * (limit + 1));  // it stopped at the limit, not at the end
  }
}

// Mixes escapes, nested lists and objects, plain tokens, a null, a blank and an empty object, so
// that cutting it short interrupts many different steps of the parser.
const char kDocument[] =
    R"({"name":"x\u00e9\n","list":[1,{"k":[true,null]},"s"],"n":-1.5e3, "e":{}})";

TEST(JsonParserTest, NoPrefixReadsPastItsEnd) {
  const std::string text = kDocument;
  // The full length is left out: the outer object closes with the last character, so any shorter
  // piece is incomplete and has to fail. The code depends on where the cut falls and is not
  // compared.
  for (std::size_t length = 0; length < text.size(); ++length) {
    BudgetAllocator allocator;
    JsonSlot top = nullptr;
    EXPECT_TRUE(Failed(ParseExact(text.substr(0, length), &allocator, &top))) << length;
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(allocator.live_blocks(), 0) << length;
  }
}

// Enough of kDocument, and texts longer than a string holds in place, that
// the parse takes many blocks: its arena's chunks, long lists, texts.
std::string LargeDocument() {
  std::string text = "[";
  for (int i = 0; i < 60; ++i) {
    text += kDocument;
    // A text past the arena's largest block takes a block of its own, so
    // that every element is a point where memory can run out.
    text += ",\"" + std::string(JsonArena::kLargestBlock, 'x') + std::to_string(i) + "\",";
  }
  // Each round ends with a comma, so a last element closes the list without relying on the skipped
  // trailing comma.
  return text + "0]";
}

TEST(JsonParserTest, RunningOutOfMemoryLeavesNothingBehind) {
  const std::string document = LargeDocument();
  BudgetAllocator unlimited;
  const JsonValueHolder full = Parsed(document, &unlimited);
  // The number of blocks one complete parse takes; it sets the range of budgets below.
  const long blocks = unlimited.served();
  // Guards the test itself: with fewer blocks than long texts, the loop would hardly exercise any
  // failure.
  ASSERT_GT(blocks, 60);
  // Each budget makes a different request the first to fail, from the very first block to the last
  // one, and the parser has to undo a different amount of work each time.
  for (long budget = 0; budget < blocks; ++budget) {
    BudgetAllocator allocator(budget);
    JsonSlot top = nullptr;
    EXPECT_EQ(ParseJson(document, &allocator, &top), results::kOutOfMemory) << budget;
    EXPECT_EQ(top, nullptr);
    EXPECT_EQ(allocator.live_blocks(), 0) << budget;
    EXPECT_EQ(allocator.refs(), 0u) << budget;
  }
  // Exactly the counted number must be enough, which also shows that the same text takes the same
  // number of blocks again.
  BudgetAllocator enough(blocks);
  JsonSlot top = nullptr;
  EXPECT_EQ(ParseJson(document, &enough, &top), 0);
  EXPECT_EQ(Written(top, kCompact), Written(full.get(), kCompact));
  top->Destroy();
  EXPECT_EQ(enough.live_blocks(), 0);
}

TEST(JsonParserTest, StopsAfterTheValueAndTheBlanksBehindIt) {
  JsonSlot top = nullptr;
  std::size_t position = 0;
  EXPECT_EQ(ParseJson("[1] \n rest", nullptr, &top, &position), 0);
  // The blanks at 3, 4 and 5 are passed over and the position rests on the r; text after the value
  // is left to the caller and is no error.
  EXPECT_EQ(position, 6u);
  top->Destroy();
  EXPECT_EQ(ParseJson("[1 x]", nullptr, &top, &position), results::kUnexpected);
  // The x stands at 3, so after this refusal the position is just behind the unexpected token.
  EXPECT_EQ(position, 4u);
}

}  // namespace
}  // namespace zun::json
