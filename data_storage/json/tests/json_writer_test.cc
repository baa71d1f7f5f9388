/*
 * Checks the exact text that WriteJson produces and the result code it returns when it cannot
 * finish. Trees are built through the model or parsed from literals, held by a JsonValueHolder,
 * written into a string sink and compared character by character. The layout cases vary the three
 * numbers of JsonWriteOptions, while the remaining tests cover escaping, empty plain scalars, a
 * sink that runs full and nesting at the depth limit. Because the comparisons include every blank
 * and line break, a change to the writer's spacing shows up here first.
 */
#include "data_storage/json/json_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "data_storage/json/json_array.h"
#include "data_storage/json/json_object.h"
#include "data_storage/json/json_scalar.h"
#include "data_storage/json/tests/json_test_support.h"

namespace zun::json {
namespace {

using testing::kCompact;
using testing::Parsed;
using testing::Written;

// The result has no owner yet: the caller must store it in a slot of a tree or in a holder, which
// then destroys it.
JsonScalar* Scalar(std::string_view text, ScalarKind kind) {
  JsonScalar* scalar = JsonScalar::Create(nullptr);
  EXPECT_EQ(scalar->SetText(text), 0);
  scalar->set_kind(kind);
  return scalar;
}

// {"a": 1, "b": [1, 2], "c": null}, built through the model.
JsonValueHolder ExampleObject() {
  // The holder takes the object before anything is added, and the array is hung into the object
  // before it gets its elements, so the tree has one owner throughout.
  JsonObject* object = JsonObject::Create(nullptr);
  JsonValueHolder holder(object);
  *object->Append("a") = Scalar("1", ScalarKind::kPlain);
  JsonArray* array = JsonArray::Create(nullptr);
  *object->Append("b") = array;
  *array->Append() = Scalar("1", ScalarKind::kPlain);
  *array->Append() = Scalar("2", ScalarKind::kPlain);
  // The slot that Append returns is left null, and the writer prints a null slot as null.
  object->Append("c");
  return holder;
}

TEST(JsonWriterTest, DefaultLayout) {
  const JsonValueHolder object = ExampleObject();
  // The array is the second member's value, so its bracket goes on a line of its own; its elements
  // are indented by 8 and the closing bracket by 6.
  EXPECT_EQ(Written(object.get()),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": \n"  // the line ends with the blank after the colon
            "      [\n"
            "        1,\n"
            "        2\n"
            "      ],\n"
            "  \"c\": null\n"
            "}");
}

TEST(JsonWriterTest, FirstMemberValuesOpenOnTheKeysLine) {
  // The object under o is the first member's value and opens right after the key; the array under
  // l comes second and opens on the next line. The contents are indented by 8 and closed at 6 in
  // both cases.
  const JsonValueHolder doc = Parsed(R"({"o":{"x":1},"l":[{"y":2}]})");
  EXPECT_EQ(Written(doc.get()),
            "{\n"
            "  \"o\": {\n"
            "        \"x\": 1\n"
            "      },\n"
            "  \"l\": \n"
            "      [\n"
            "        {\n"
            "          \"y\": 2\n"
            "        }\n"
            "      ]\n"
            "}");
}

TEST(JsonWriterTest, LayoutParameters) {
  const JsonValueHolder ab = Parsed(R"({"a":1,"b":"x"})");
  const JsonValueHolder empty_object = Parsed("{}");
  const JsonValueHolder empty_array = Parsed("[]");
  const JsonValueHolder nested = Parsed("[[1],[]]");
  // The options are the bracket indent, the child indent and the separator choice, where 1 gives
  // => in place of the colon. With -1 for both indents no blanks or line breaks are written; a
  // child indent of 0 puts a blank after the comma where 2 puts a line break and two blanks.
  const struct {
    const JsonValue* value;
    JsonWriteOptions options;
    const char* text;
  } kCases[] = {
      {ab.get(), {-1, -1, 0}, R"({"a":1,"b":"x"})"},
      {ab.get(), {-1, -1, 1}, R"({"a"=>1,"b"=>"x"})"},
      {ab.get(), {-1, 2, 1}, "{   \"a\" => 1,\n  \"b\" => \"x\" }"},
      {ab.get(), {-1, 0, 0}, R"({ "a": 1, "b": "x" })"},
      {empty_object.get(), {4, 2, 0}, "{\n\n}"},
      {empty_object.get(), {-1, 2, 0}, "{  }"},
      {empty_object.get(), {-1, -1, 0}, "{}"},
      {empty_array.get(), {4, 2, 0}, "[\n\n]"},
      {nested.get(), {-1, -1, 0}, "[[1],[]]"},
      {nested.get(), {0, 0, 0}, "[\n[\n1\n], [\n\n]\n]"},
      {nested.get(), {4, 2, 0}, "[\n  [\n    1\n  ],\n  [\n\n  ]\n]"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Written(c.value, c.options), c.text);
  }
  // A null pointer is a valid value to write, just like a null slot inside a tree.
  EXPECT_EQ(Written(nullptr), "null");
}

TEST(JsonWriterTest, EscapesSoThatTheTextIsValidJson) {
  const struct {
    std::string text;
    const char* written;
  } kCases[] = {
      {"\t/", R"("\t\/")"},
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r", R"("\b\f\n\r")"},
      {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
      {"\x7f\xe2\x82\xac", "\"\x7f\xe2\x82\xac\""},  // DEL and UTF-8 go out as they are
      {"plain run, then \x02 and more", R"("plain run, then \u0002 and more")"},
  };
  for (const auto& c : kCases) {
    const JsonValueHolder scalar(Scalar(c.text, ScalarKind::kString));
    EXPECT_EQ(Written(scalar.get()), c.written);
    // Keys are escaped alike.
    JsonObject* object = JsonObject::Create(nullptr);
    const JsonValueHolder holder(object);
    // The member's value stays null, so the expected text is the escaped key followed by :null.
    object->Append(c.text);
    EXPECT_EQ(Written(object, kCompact), std::string("{") + c.written + ":null}");
  }
}

TEST(JsonWriterTest, AnEmptyPlainScalarIsRefused) {
  string_t out;
  JsonStringSink sink(out);
  const JsonValueHolder empty(Scalar("", ScalarKind::kPlain));
  // The refusal comes before any output, so the sink stays empty.
  EXPECT_EQ(WriteJson(empty.get(), sink, {}), results::kInvalidState);
  EXPECT_EQ(out, "");

  // Inside an array it ends the elements; the array still closes.
  JsonArray* array = JsonArray::Create(nullptr);
  const JsonValueHolder holder(array);
  *array->Append() = Scalar("1", ScalarKind::kPlain);
  *array->Append() = Scalar("", ScalarKind::kPlain);
  *array->Append() = Scalar("3", ScalarKind::kPlain);
  string_t text;
  JsonStringSink array_sink(text);
  // The comma before the second element is already out when that element is refused, the 3 is
  // never reached, and the closing bracket still follows, which gives [1,] together with the
  // error.
  EXPECT_EQ(WriteJson(array, array_sink, kCompact), results::kInvalidState);
  EXPECT_EQ(text, "[1,]");
}

TEST(JsonWriterTest, AFailedSinkIsOutOfMemory) {
  const JsonValueHolder object = ExampleObject();
  // The full text has 71 characters, so each of these rooms is too small. With 10 the output stops
  // right after the 1 of the first member, and what was taken must be an exact prefix of the full
  // text.
  for (const std::size_t room : {0u, 1u, 10u, 30u}) {
    testing::ShortSink sink(room);
    EXPECT_EQ(WriteJson(object.get(), sink, {}), results::kOutOfMemory) << room;
    EXPECT_TRUE(sink.failed());
    EXPECT_EQ(sink.text, Written(object.get()).substr(0, room));
  }
}

TEST(JsonWriterTest, RefusesNestingThatCannotBeReadBack) {
  for (const std::uint32_t depth : {kMaxNestingDepth, kMaxNestingDepth + 1}) {
    JsonArray* top = JsonArray::Create(nullptr);
    const JsonValueHolder holder(top);
    JsonArray* inner = top;
    // The top array is level 1 already, so the loop starts at 1 and adds depth - 1 arrays; a depth
    // of 3 would give [[[]]].
    for (std::uint32_t i = 1; i < depth; ++i) {
      JsonArray* next = JsonArray::Create(nullptr);
      *inner->Append() = next;
      inner = next;
    }
    string_t out;
    JsonStringSink sink(out);
    const result_t result = WriteJson(top, sink, kCompact);
    if (depth <= kMaxNestingDepth) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(out, std::string(depth, '[') + std::string(depth, ']'));
    } else {
      // One level past the limit only the result is checked; what reached the sink by then is left
      // open.
      EXPECT_EQ(result, results::kInvalidState);
    }
  }
}

}  // namespace
}  // namespace zun::json
