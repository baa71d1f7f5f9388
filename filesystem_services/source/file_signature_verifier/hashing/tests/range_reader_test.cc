/*
 * Drives RangeReader over a patterned stream and checks which bytes end up in the digests of its
 * HashHolder. The parameterised suite replays scripted plans in both modes, with and without short
 * reads; it marks each excluded byte in a bitmap and digests the remaining bytes independently.
 * Each plan ends by hashing to the end and calling Finish, and only then are the digests read. The
 * edge suite covers single calls: empty moves, reads near the end, failing streams and attempts to
 * go backwards.
 */
#include "filesystem_services/source/file_signature_verifier/hashing/range_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/digest_files.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

using zun::testing::HexOf;
using zun::testing::OneShotDigest;
using Mode = RangeReader::Mode;

constexpr std::size_t kSize = 300000;
constexpr clsid_t kThree[] = {CLSID_Sha1HashCalculator, CLSID_Sha256HashCalculator,
                              CLSID_Md5HashCalculator};

enum class Op { kHash, kSkipBetween, kSkipBytes, kReadContinuous, kLookAhead, kReadExcluded };
// The meaning of a and b depends on op. For kHash, a is the end offset and b is unused; for
// kSkipBetween they bound the range [a, b); for the other operations a is an offset and b a byte
// count.
struct Step {
  Op op;
  std::uint64_t a;
  std::uint64_t b;
  result_t expected = results::kOk;
};
struct Plan {
  const char* name;
  std::vector<Step> steps;
};

// The plans a format processor might make: header reads, excluded fields,
// a look at what lies ahead, an excluded table at the end.
const Plan kPlans[] = {
    {"hash everything", {}},
    {"a header, excluded fields, an excluded tail",
     {{Op::kReadContinuous, 0, 64},
      {Op::kReadContinuous, 64, 248},
      {Op::kSkipBetween, 216, 220},
      {Op::kSkipBytes, 280, 8},
      {Op::kHash, 1024, 0},
      {Op::kReadExcluded, 200000, 5000},
      {Op::kHash, 250000, 0}}},
    {"skips inside and beyond the window, a look ahead",
     {{Op::kReadContinuous, 0, 4096},
      {Op::kSkipBetween, 100, 200},
      {Op::kSkipBetween, 300, 300},
      {Op::kHash, 1000, 0},
      {Op::kLookAhead, 250000, 100},
      {Op::kSkipBytes, 1000, 70000},
      {Op::kLookAhead, 10, 5000},
      {Op::kReadContinuous, 80000, 16}}},
    {"an excluded tail to the very end", {{Op::kReadExcluded, 290000, 10000}}},
    {"reads across chunks and behind the position within the window",
     {{Op::kHash, 65546, 0},
      {Op::kReadContinuous, 65546, 70000},
      {Op::kSkipBetween, 65600, 65700},
      {Op::kReadContinuous, 65650, 100},
      {Op::kReadContinuous, 140000, 3}}},
    {"a skip past the end",
     {{Op::kHash, 1, 0}, {Op::kSkipBytes, 280000, 50000}}},
    {"an excluded read that the stream cuts short",
     {{Op::kReadExcluded, 299990, 100}}},
};

class RangeReaderTest : public ::testing::TestWithParam<std::pair<Mode, bool>> {
 protected:
  // Continuous mode needs the holder with a whole-file digest, because a plain one answers
  // GetContinuousHash with kInvalidType.
  std::unique_ptr<HashHolder> MakeHolder(Mode mode) {
    std::unique_ptr<HashHolder> holder;
    if (mode == Mode::kContinuous)
      holder = std::make_unique<ContinuousHashHolder>();
    else
      holder = std::make_unique<HashHolder>();
    EXPECT_EQ(holder->Init(&locator_), results::kOk);
    return holder;
  }

  zun::testing::TestLocator locator_;
  const std::vector<std::uint8_t> content_ = zun::testing::PatternBytes(kSize);
};

// Each plan against digests computed independently over the bytes it keeps.
TEST_P(RangeReaderTest, PlansHashExactlyTheKeptBytes) {
  const auto [mode, short_reads] = GetParam();
  for (const Plan& plan : kPlans) {
    SCOPED_TRACE(plan.name);
    auto stream = zun::testing::MakeTestStream(content_);
    if (short_reads) stream->ShortReads(11, 9000);
    auto holder = MakeHolder(mode);
    RangeReader reader(stream.get(), holder.get(), mode);
    std::vector<bool> excluded(kSize, false);
    // Marks are cut off at the end of the content, as a skip may run past it: 50000 bytes from
    // 280000 would reach 330000, but only 280000 to 299999 are marked, leaving 280000 kept bytes.
    auto exclude = [&](std::uint64_t from, std::uint64_t to) {
      for (std::uint64_t i = from; i < to && i < kSize; ++i) excluded[i] = true;
    };
    auto same = [&](const std::uint8_t* bytes, std::uint64_t at, std::uint64_t size) {
      // Compares only bytes the stream really has. For 100 bytes at 299990 that is the first 10,
      // and the rest of the buffer is not looked at.
      const std::uint64_t there = at < kSize ? std::min<std::uint64_t>(size, kSize - at) : 0;
      return std::memcmp(bytes, content_.data() + at, there) == 0;
    };
    for (const Step& step : plan.steps) {
      result_t r = results::kOk;
      switch (step.op) {
        case Op::kHash:
          r = reader.AddToHashUpToOffset(step.a);
          break;
        case Op::kSkipBetween:
          r = reader.SkipBetween(step.a, step.b);
          exclude(step.a, step.b);
          break;
        case Op::kSkipBytes:
          // SkipBytes takes the count first and the offset second, the reverse of the order in a
          // Step.
          r = reader.SkipBytes(static_cast<std::uint32_t>(step.b), step.a);
          exclude(step.a, step.a + step.b);
          break;
        case Op::kReadContinuous:
          // Reading does not hash the bytes it returns; they wait in the window until a later step
          // passes them. That is why the second plan can read [64, 312) and afterwards still
          // exclude [216, 220) and [280, 288) from within it.
          r = reader.ReadContinuous(step.a, static_cast<std::uint32_t>(step.b));
          EXPECT_TRUE(same(reader.Data(), step.a, step.b)) << step.a;
          break;
        case Op::kLookAhead: {
          // Nothing is marked excluded, since a look ahead must not change what gets hashed. It
          // may also look behind the position: the third plan asks for offset 10 after a skip that
          // ended at 71000.
          std::vector<std::uint8_t> ahead(step.b);
          r = reader.LookAhead(step.a, ahead.data(), static_cast<std::uint32_t>(step.b));
          EXPECT_TRUE(same(ahead.data(), step.a, step.b)) << step.a;
          break;
        }
        case Op::kReadExcluded: {
          Bytes out;
          r = reader.ReadExcluded(out, step.a, static_cast<std::uint32_t>(step.b));
          // The buffer keeps the requested size even when the stream is cut short: the last plan
          // gets 100 bytes of room for 10 bytes of data, and the call still answers kOk.
          EXPECT_EQ(out.size(), step.b);
          EXPECT_TRUE(same(out.data(), step.a, step.b)) << step.a;
          exclude(step.a, step.a + step.b);
          break;
        }
      }
      EXPECT_EQ(r, step.expected) << static_cast<int>(step.op) << " at " << step.a;
    }
    // Hashing to the end always runs into it.
    EXPECT_EQ(reader.AddToHashUpToOffset(RangeReader::kEnd), results::kInvalidState);
    // Reaching the end is the normal close of a plan, so the kInvalidState before must not make
    // Finish fail.
    EXPECT_EQ(reader.Finish(), results::kOk);

    std::vector<std::uint8_t> kept;
    for (std::size_t i = 0; i < kSize; ++i)
      if (!excluded[i]) kept.push_back(content_[i]);
    // These digests leave out the excluded bytes in both modes; continuous mode adds a digest and
    // changes none of these.
    for (clsid_t id : kThree) {
      HashValue value;
      ASSERT_EQ(holder->Get(id, &value), results::kOk);
      EXPECT_EQ(HexOf(value.bytes), OneShotDigest(id, kept)) << std::hex << id;
    }
    if (mode == Mode::kContinuous) {
      HashValue whole;
      ASSERT_EQ(holder->GetContinuousHash(CLSID_Md5HashCalculator, &whole), results::kOk);
      // Compared with the full content, excluded bytes included: in this mode each skipped or
      // separately read byte must still reach the whole-file digest, exactly once.
      EXPECT_EQ(HexOf(whole.bytes), OneShotDigest(CLSID_Md5HashCalculator, content_));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, RangeReaderTest,
                         ::testing::Values(std::pair{Mode::kPlain, false},
                                           std::pair{Mode::kPlain, true},
                                           std::pair{Mode::kContinuous, false},
                                           std::pair{Mode::kContinuous, true}));

class RangeReaderEdgeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(holder_.Init(&locator_), results::kOk); }

  std::string Sha256() {
    HashValue value;
    EXPECT_EQ(holder_.Get(CLSID_Sha256HashCalculator, &value), results::kOk);
    return HexOf(value.bytes);
  }

  // The declaration order matters. The holder is destroyed before the locator it was initialised
  // with, and content_ has to exist before stream_ is built from it.
  zun::testing::TestLocator locator_;
  HashHolder holder_;
  const std::vector<std::uint8_t> content_ = zun::testing::PatternBytes(1000);
  InterfacePtr<zun::testing::TestStream> stream_ = zun::testing::MakeTestStream(content_);
};

TEST_F(RangeReaderEdgeTest, EmptyMovesAndReversedRanges) {
  RangeReader reader(stream_.get(), &holder_, Mode::kPlain);
  ASSERT_EQ(reader.ReadContinuous(0, 100), results::kOk);
  EXPECT_EQ(reader.AddToHashUpToOffset(0), results::kOk);  // the position itself
  EXPECT_EQ(reader.SkipBetween(8, 4), results::kInvalidArgument);
  EXPECT_EQ(reader.SkipBetween(4, 4), results::kOk);
  // The read at offset 0 leaves the position there, the reversed range is refused without moving
  // it, and the empty range moves nothing. The digest is therefore still that of no input.
  EXPECT_EQ(reader.position(), 0u);
  EXPECT_EQ(Sha256(), OneShotDigest(CLSID_Sha256HashCalculator, nullptr, 0));
}

TEST_F(RangeReaderEdgeTest, ReadsAtAndNearTheEnd) {
  RangeReader reader(stream_.get(), &holder_, Mode::kPlain);
  // A partly filled read answers kLessThan, as only 10 of the 20 bytes exist. A read starting at
  // the end, where there are none, answers kInvalidState. LookAhead draws the same line, with 4 of
  // 8 bytes at 996.
  EXPECT_EQ(reader.ReadContinuous(990, 20), results::kLessThan);
  EXPECT_EQ(reader.ReadContinuous(1000, 4), results::kInvalidState);
  std::uint8_t ahead[8];
  EXPECT_EQ(reader.LookAhead(996, ahead, 8), results::kLessThan);
  EXPECT_EQ(reader.LookAhead(5000, ahead, 8), results::kInvalidState);
  Bytes out;
  EXPECT_EQ(reader.ReadExcluded(out, 1000, 4), results::kInvalidState);
  std::uint64_t size = 0;
  EXPECT_EQ(reader.GetSize(&size), results::kOk);
  EXPECT_EQ(size, 1000u);
}

TEST_F(RangeReaderEdgeTest, ALookAheadLeavesTheReaderWhereItWas) {
  RangeReader reader(stream_.get(), &holder_, Mode::kPlain);
  ASSERT_EQ(reader.ReadContinuous(0, 10), results::kOk);
  std::uint8_t ahead[10];
  ASSERT_EQ(reader.LookAhead(500, ahead, 10), results::kOk);
  // The stream itself must be back at 10, not just the reader's own count, or the next sequential
  // read would take bytes from behind offset 510.
  EXPECT_EQ(stream_->position(), 10u);
  stream_->fail_seek = true;
  EXPECT_EQ(reader.LookAhead(600, ahead, 10), results::kAccessDenied);
}

TEST_F(RangeReaderEdgeTest, PlainSkipsSeekAndContinuousSkipsRead) {
  const auto large = zun::testing::PatternBytes(500000);
  for (Mode mode : {Mode::kPlain, Mode::kContinuous}) {
    auto stream = zun::testing::MakeTestStream(large);
    // The same kind of holder serves both modes, so the difference in read counts comes from the
    // reader's mode alone.
    ContinuousHashHolder holder;
    ASSERT_EQ(holder.Init(&locator_), results::kOk);
    RangeReader reader(stream.get(), &holder, mode);
    ASSERT_EQ(reader.SkipBytes(400000, 1000), results::kOk);
    const int reads = stream->reads;
    if (mode == Mode::kPlain) {
      EXPECT_LE(reads, 1);  // only the bytes before the skip
    } else {
      // Skipped bytes still belong to the whole-file digest and have to be read. Integer division
      // makes the lower bound 6 reads, whereas a plain skip can seek over the 400000 bytes.
      EXPECT_GE(reads, 400000 / 65536);
    }
    EXPECT_EQ(reader.Finish(), results::kOk);
  }
}

TEST_F(RangeReaderEdgeTest, FailuresOfTheStreamAreAnswered) {
  stream_->fail_read_from = 500;
  stream_->read_failure = results::kAccessDenied;
  RangeReader reader(stream_.get(), &holder_, Mode::kPlain);
  // Ends exactly where the failures begin and must succeed; the next call needs bytes from 500 on
  // and gets the stream's own code.
  ASSERT_EQ(reader.AddToHashUpToOffset(500), results::kOk);
  EXPECT_EQ(reader.AddToHashUpToOffset(800), results::kAccessDenied);
}

TEST_F(RangeReaderEdgeTest, GoingBackBehindTheWindowIsRefused) {
  // Static because the hook is a lambda without captures, which could not reach a local counter.
  static int checks = 0;
  const auto previous = platform::SetInternalCheckHook([](const char*, int) { ++checks; });
  RangeReader reader(stream_.get(), &holder_, Mode::kPlain);
  ASSERT_EQ(reader.AddToHashUpToOffset(900), results::kOk);
  ASSERT_EQ(reader.ReadContinuous(900, 50), results::kOk);
  EXPECT_EQ(reader.AddToHashUpToOffset(10), results::kInvalidArgument);
  EXPECT_EQ(reader.SkipBetween(20, 30), results::kInvalidArgument);
  Bytes out;
  EXPECT_EQ(reader.ReadExcluded(out, 40, 2), results::kInvalidArgument);
  // The earlier hook goes back before the remaining expectations, so later tests do not count into
  // this one.
  platform::SetInternalCheckHook(previous);
  // Three calls are refused, but just one of them raises the internal check.
  EXPECT_EQ(checks, 1);
  // Neither the refused calls nor the pending read of [900, 950) adds anything to the digest.
  EXPECT_EQ(Sha256(), OneShotDigest(CLSID_Sha256HashCalculator, content_.data(), 900));
}

}  // namespace
}  // namespace zun::filesystem_services
