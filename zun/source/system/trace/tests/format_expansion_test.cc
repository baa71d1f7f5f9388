#include "zun/source/system/trace/format_expansion.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_name/host_name.h"
#include "zun/data_storage/local_time.h"
#include "platform/host_name/computer_name.h"
#include "zun/source/system/trace/record_fields.h"
#include "zun/source/system/trace/tests/trace_test_support.h"

namespace zun::services::trace {
namespace {

std::string Expand(std::string_view format, const TraceRecord& record) {
  char out[kPrefixBufferSize];
  const std::size_t n = ExpandFormat(format, record, out);
  EXPECT_EQ(out[n], '\0');
  return std::string(out, n);
}

TraceRecord RecordAt(datetime::DateTime time, std::uint32_t level, std::uint32_t thread) {
  TraceRecord r = trace_test::MakeRecord("", "m", level);
  SetTime(r, time.value());
  r.thread_id = thread;
  return r;
}

TEST(FormatExpansion, DefaultFormatGivesLocalTimeThreadAndLevel) {
  const auto t = trace_test::LocalInstant(2026, 1, 5, 9, 5, 3);
  const TraceRecord r = RecordAt(datetime::DateTime(t.value() + 7 * 10'000), 300, 0x1a2c);
  EXPECT_EQ(Expand("%X\t%I\t%p\t", r), "09:05:03.007\t0x1a2c\tERR\t");
  EXPECT_EQ(Expand("%Y-%m-%d %H%M%S %i", r), "2026-01-05 090503 007");
}

TEST(FormatExpansion, Specifiers) {
  TraceRecord r = RecordAt(trace_test::LocalInstant(2026, 12, 25, 15, 4, 9), 700, 0);
  r.process_id = 4242;
  const char context[] = "ctx";
  r.reserved1 = context;
  r.reserved2 = context + 3;
  r.reserved3[1] = 5;
  r.reserved3[2] = 1;  // context number 2^32 + 5
  struct Case {
    const char* format;
    std::string expected;
  } cases[] = {
      {"%I", "0x0"},
      {"%P", "4242"},
      {"%D", "4294967301"},
      {"%C|", "ctx|"},
      {"%N", std::string(platform::ComputerName())},
      {"100%%", "100%"},
      {"%q", "%q"},
      {"end%", "end%"},
      {"\\x", "\\x"},
      {"end\\", "end\\"},
      {"\\t\\n\\r\\a\\b\\f\\v\\'\\\"\\\\\\?", "\t\n\r\a\b\f\v'\"\\?"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.format, r), c.expected) << c.format;
  std::string host;
  ASSERT_TRUE(platform::GetHostName(host));
  EXPECT_FALSE(host.empty());
  // The fully qualified name when the resolver knows one, else the host name.
  std::string full;
  EXPECT_EQ(platform::ComputerName(), platform::GetFullyQualifiedHostName(full) ? full : host);
}

// Fields with no text of their own: a context that was never set, a number
// without a lead. Nothing is copied from their null starts.
TEST(FormatExpansion, FieldsWithoutTextAddNothing) {
  TraceRecord r = RecordAt(trace_test::LocalInstant(2026, 1, 5, 9, 5, 3), 700, 0);
  ASSERT_EQ(r.reserved1, nullptr);
  EXPECT_EQ(Expand("<%C>", r), "<>");
  EXPECT_EQ(Expand("%P|%D", r), "0|0");
}

TEST(FormatExpansion, LevelNames) {
  const struct {
    std::uint32_t level;
    const char* name;
  } cases[] = {{0, "NON"},   {50, "NON"},   {100, "ALW"},  {200, "CRT"},        {300, "ERR"},
               {400, "DNG"}, {500, "WRN"},  {600, "IMP"},  {710, "INF"},        {800, "DBG"},
               {900, "PRN"}, {1099, "ANY"}, {1100, "UNK"}, {0xFFFFFFFFu, "UNK"}};
  for (const auto& c : cases)
    EXPECT_EQ(Expand("%p", RecordAt(datetime::DateTime(0), c.level, 1)), c.name) << c.level;
}

TEST(FormatExpansion, OverflowKeepsWhatFitted) {
  const TraceRecord r = RecordAt(trace_test::LocalInstant(2026, 3, 1, 1, 2, 3), 300, 0xabc);
  // Single characters stop two bytes before the end of the buffer.
  EXPECT_EQ(Expand(std::string(2000, 'a'), r), std::string(1022, 'a'));
  // A piece that does not fit with the zero ends the expansion.
  EXPECT_EQ(Expand(std::string(1021, 'a') + "%p" + "b", r), std::string(1021, 'a'));
  EXPECT_EQ(Expand(std::string(1020, 'a') + "%X", r), std::string(1020, 'a'));
  // Exactly 1,023 bytes: a piece may take the last byte before the zero.
  EXPECT_EQ(Expand(std::string(1020, 'a') + "%p", r), std::string(1020, 'a') + "ERR");
  // "0x" and the digits are one piece.
  EXPECT_EQ(Expand(std::string(1019, 'a') + "%I", r), std::string(1019, 'a'));
}

}  // namespace
}  // namespace zun::services::trace
