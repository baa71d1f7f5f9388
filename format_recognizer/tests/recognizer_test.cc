// The recognizer as the module builds it: the 23 agents against the shipped
// registry, files that real tools make at test time through RecognizeIO and
// through sessions fed in portions, every prefix of a few of them, and a
// root construction failing at each allocation it makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "format_recognizer/core/format_recognizer.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "format_recognizer/testing/fixtures.h"
#include "format_recognizer/testing/recognizer_services.h"
#include "zun/rtl/file_io.h"
#include "zun/rtl/live_objects.h"

namespace zun::format_recognizer {
namespace {

// Builds a recognizer root over counting test services, asks it for IO and stream recognizers, and
// compares their codes, ids and certainties with expected ones. Stream tests go through sessions,
// which take data in portions and may be told the total size beforehand. This class holds the
// services and the root, and the class derived from it adds a folder of real files. Whatever a
// test takes from the root must be released before TearDown, which compares object and block
// counts. The allocation test stands apart and builds its own services and roots.
class RecognizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken when services_ already exists but the root does not, so the baseline includes the
    // services' own objects.
    live_ = LiveObjects::Count();
    FormatRecognizer* root = nullptr;
    ASSERT_EQ(CreateObject(services_.locator(), &root, AgentCreatorTable()), 0)
        << services_.tracer().Dump();
    root_ = InterfacePtr<FormatRecognizer>::Adopt(root);
  }
  // The order matters: the root goes first, and the object count is compared while the services
  // still hold their objects, as they did when live_ was taken. Only after Close can references
  // and blocks be expected to reach zero.
  void TearDown() override {
    root_ = nullptr;
    EXPECT_EQ(LiveObjects::Count(), live_);
    services_.Close();
    EXPECT_EQ(services_.references(), 0u);
    EXPECT_EQ(services_.live_blocks(), 0);
  }

  InterfacePtr<IIORecognizer> Io(bool exact = false) {
    RecognizerParams params{{kFormatAll}, static_cast<std::uint8_t>(exact)};
    InterfacePtr<IIORecognizer> made;
    EXPECT_EQ(root_->CreateIORecognizer(&params, made.Out()), 0);
    return made;
  }
  InterfacePtr<IStreamRecognizer> Stream(bool exact = false) {
    RecognizerParams params{{kFormatAll}, static_cast<std::uint8_t>(exact)};
    InterfacePtr<IStreamRecognizer> made;
    EXPECT_EQ(root_->CreateStreamRecognizer(&params, made.Out()), 0);
    return made;
  }
  // Builds the property list that announces the total size to a session. The value is stored as 32
  // bits, so it holds sizes below 4 GiB.
  static std::vector<IoProperty> Size(std::size_t size) {
    std::vector<IoProperty> properties(1);
    properties[0].id = kIoPropertySize;
    properties[0].value = Variant::Of<variant_tags::kUInt32>(static_cast<std::uint32_t>(size));
    return properties;
  }
  // Feeds `bytes` in portions of random sizes until the session answers
  // finally (0 or 1) or the data ends; the last code.
  static result_t Session(IStreamRecognizer* recognizer, const std::vector<std::uint8_t>& bytes,
                          bool announce, std::mt19937& random, RecognitionInfo& info) {
    const auto properties = announce ? Size(bytes.size()) : std::vector<IoProperty>{};
    InterfacePtr<IStreamRecognitionSession> session;
    EXPECT_EQ(recognizer->CreateSession(&properties, session.Out()), 0);
    // This is the answer for empty `bytes`, where the loop never runs and no portion is sent.
    result_t code = results::kBufferTooSmall;
    for (std::size_t at = 0; at < bytes.size();) {
      // A portion has 1 to 700 bytes, cut to what is left: for 1000 bytes, a first draw of 699
      // gives 700, and the next portion can have at most 300.
      const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % 700);
      ConstByteRange range{bytes.data() + at, bytes.data() + at + n};
      code = session->ProcessPortion(&range, &info);
      at += n;
      // kOk ends the feeding only together with the last byte, while kFalse ends it at once. After
      // any other code the next portion follows, so the returned code belongs to the last portion
      // fed.
      if (code == results::kOk && at == bytes.size()) break;
      if (code == results::kFalse) break;
    }
    return code;
  }

  testing::RecognizerServices services_;
  InterfacePtr<FormatRecognizer> root_;
  std::uint32_t live_ = 0;
};

TEST_F(RecognizerTest, EveryAgentFormatIsInTheRegistry) {
  EXPECT_EQ(root_->agents().size(), kAgentCount);
  EXPECT_FALSE(services_.tracer().Holds("is unknown for categorizer")) << services_.tracer().Dump();
  EXPECT_EQ(root_->agents()[8].ioAgent != nullptr, true);
  EXPECT_EQ(root_->agents()[3].ioAgent, nullptr);
}

// Reads the compiled program from the tracer's last message, so each check has to follow its Io
// call directly. The numbers are positions in the agent list and their order counts: non-exact
// mode puts 13 after 22. Exact mode runs 22 of the 23 agents, leaving out 22, which non-exact mode
// does use.
TEST_F(RecognizerTest, FormatAllCompilesTheProgramOfEachMode) {
  Io(false);
  EXPECT_TRUE(services_.tracer().last().ends_with(
      ": program (14 agent(s)): [ 0, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 19, 22, 13 ]"))
      << services_.tracer().last();
  Io(true);
  EXPECT_TRUE(services_.tracer().last().ends_with(
      ": program (22 agent(s)): [ 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, "
      "1, 13, 20, 21 ]"))
      << services_.tracer().last();
}

class FixtureTest : public RecognizerTest {
 protected:
  void SetUp() override {
    RecognizerTest::SetUp();
    std::random_device seed;
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("zun_recognizer_" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directory(dir_);
    std::vector<std::string> problems;
    fixtures_ = testing::MakeFixtures(dir_, problems);
    // A failed command marks the test as failed but does not stop it, so the fixtures that were
    // made are still tried.
    for (const std::string& p : problems) ADD_FAILURE() << "could not make a fixture: " << p;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, so the base class's leak
    // checks still run.
    std::filesystem::remove_all(dir_, ignored);
    RecognizerTest::TearDown();
  }
  std::filesystem::path dir_;
  std::vector<testing::Fixture> fixtures_;
};

TEST_F(FixtureTest, EachFileGetsItsFormatAsAnIoAndAsAStream) {
  auto io_recognizer = Io();
  auto stream_recognizer = Stream();
  // The fixed seed repeats the same sequence of portion sizes on each run. The generator is shared
  // by all sessions, so the announced and unannounced passes over one file are cut at different
  // places.
  std::mt19937 random(37);
  for (const testing::Fixture& f : fixtures_) {
    InterfacePtr<IIO> file;
    ASSERT_EQ(CreateIOFromFile(f.path.u16string(), file_flags::ReadAccess | file_flags::ShareRead,
                               file_flags::OpenExisting, file_flags::Normal,
                               file.Out()),
              0)
        << f.name;
    RecognitionInfo info;
    EXPECT_EQ(io_recognizer->RecognizeIO(nullptr, file.get(), &info, nullptr), 0) << f.name;
    EXPECT_EQ(info.id, f.format) << f.name;
    EXPECT_EQ(info.certainty, f.certainty) << f.name;
    EXPECT_FALSE(info.name.empty()) << f.name;

    const auto bytes = testing::ReadAll(f.path);
    for (bool announce : {true, false}) {
      RecognitionInfo streamed;
      const result_t code = Session(stream_recognizer.get(), bytes, announce, random, streamed);
      if (announce) {
        EXPECT_EQ(code, 0) << f.name;
      } else {
        // Without a size the session cannot know the data has ended.
        EXPECT_TRUE(code == kPartialOk || code == 0) << f.name << " " << code;
      }
      // The id and certainty are checked for kPartialOk as well: an answer that is not final must
      // already name the right format.
      EXPECT_EQ(streamed.id, f.format) << f.name << " announced " << announce;
      EXPECT_EQ(streamed.certainty, f.certainty) << f.name << " announced " << announce;
    }
  }
}

TEST_F(FixtureTest, EveryPrefixGivesTheSessionCodes) {
  for (bool exact : {false, true}) {
    auto recognizer = Stream(exact);
    // A prefix shorter than its format's signature is not that format; as the
    // whole data the text agent may name it text.
    for (const auto& [name, signature] :
         {std::pair{"t.png", 8}, std::pair{"t.gif", 6}, std::pair{"t.ogg", 5}}) {
      std::vector<std::uint8_t> bytes = testing::ReadAll(dir_ / name);
      // The cap bounds the work: at most 64 prefixes for each of 3 files, 2 modes and 2 ways of
      // announcing, or 768 sessions.
      bytes.resize(std::min<std::size_t>(bytes.size(), 64));
      std::uint32_t format = 0;
      for (const auto& f : fixtures_)
        if (f.name == name) format = f.format;
      for (bool announce : {true, false}) {
        for (std::size_t n = 1; n <= bytes.size(); ++n) {
          // A prefix as the whole data (announced) or as the first portion.
          const auto properties = announce ? Size(n) : std::vector<IoProperty>{};
          InterfacePtr<IStreamRecognitionSession> session;
          ASSERT_EQ(recognizer->CreateSession(&properties, session.Out()), 0);
          ConstByteRange range{bytes.data(), bytes.data() + n};
          RecognitionInfo info;
          const result_t code = session->ProcessPortion(&range, &info);
          const std::string where = std::string(name) + " exact=" + std::to_string(exact) +
                                    " announced=" + std::to_string(announce) +
                                    " n=" + std::to_string(n);
          if (n < 2) {
            // Below every agent's minimum size no agent runs, announced or not.
            EXPECT_EQ(code, results::kBufferTooSmall) << where;
          } else if (announce) {
            // All the data is there: a final answer, never a request for more.
            EXPECT_TRUE(code == 0 || code == results::kFalse) << where << " " << code;
          } else {
            // Without an announced size more data may still come, so neither kOk nor kFalse is
            // accepted here, even when the signature is complete.
            EXPECT_TRUE(code == kPartialOk || code == results::kBufferTooSmall) << where << " " << code;
          }
          // The id is compared only from the signature's length on. For t.png, 7 bytes may be
          // named something else, but at 8 bytes a code that names a format must come with the PNG
          // id.
          if ((code == 0 || code == kPartialOk) && n >= static_cast<std::size_t>(signature)) {
            EXPECT_EQ(info.id, format) << where;
          }
        }
      }
    }
  }
}

TEST_F(FixtureTest, SmallPrefixesHaveTheirOwnAnswers) {
  auto recognizer = Stream();
  const auto png = testing::ReadAll(dir_ / "t.png");
  struct Row {
    std::size_t n;
    bool announce;
    result_t code;
    std::uint8_t certainty;
  } rows[] = {
      // Below every agent's minimum size.
      {1, false, results::kBufferTooSmall, 0},
      // The signature proves PNG at 8 bytes; larger agents are still to come.
      {8, false, kPartialOk, 2},
      {8, true, 0, 2},
      // Seven bytes of eight: nothing proven yet; all there is said, so no.
      {7, true, results::kFalse, 0},
  };
  // Each row gets a new session and a new info, so no answer carries over. Rows whose code names
  // no format also expect certainty 0.
  for (const Row& row : rows) {
    const auto properties = row.announce ? Size(row.n) : std::vector<IoProperty>{};
    InterfacePtr<IStreamRecognitionSession> session;
    ASSERT_EQ(recognizer->CreateSession(&properties, session.Out()), 0);
    ConstByteRange range{png.data(), png.data() + row.n};
    RecognitionInfo info;
    EXPECT_EQ(session->ProcessPortion(&range, &info), row.code) << row.n;
    EXPECT_EQ(info.certainty, row.certainty) << row.n;
  }
}

TEST_F(FixtureTest, AMemoryIoAndARandomBufferNeverCrash) {
  auto recognizer = Io();
  std::mt19937 random(11);
  for (int i = 0; i < 200; ++i) {
    // Lengths run from 0 to 95, so empty input is tried too.
    std::vector<std::uint8_t> bytes(random() % 96);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // Every third buffer starts with a chosen byte, so that more than pure noise is tried. As 3
    // and 8 share no factor, all eight are used: i = 0, 3, 6, 9 pick indexes 0, 3, 6, 1.
    if (!bytes.empty() && i % 3 == 0) bytes[0] = "\x7f\x89GBFRI%"[i % 8];
    auto io = testing::MakeMemoryIo(bytes);
    RecognitionInfo info;
    const result_t r = recognizer->RecognizeIO(nullptr, io.get(), &info, nullptr);
    EXPECT_TRUE(r == 0 || r == results::kFalse) << r;
  }
}

// Fails the first allocation of a construction, then the second, and so on until one construction
// succeeds. After each failure the root pointer must be null and the object and block counts back
// where they were.
TEST(RecognizerAllocationTest, EveryFailingAllocationOfTheRootIsAnsweredAndCleanedUp) {
  const std::uint32_t live = LiveObjects::Count();
  testing::RecognizerServices services;
  const std::uint32_t with_services = LiveObjects::Count();
  int failures = 0;
  // The upper bound only keeps the loop finite; the normal way out is the break after a success.
  for (int n = 1; n < 100000; ++n) {
    services.allocator().fail_at(n);
    const int before = services.live_blocks();
    FormatRecognizer* root = nullptr;
    const result_t r = CreateObject(services.locator(), &root, AgentCreatorTable());
    if (Succeeded(r)) {
      // Past the last allocation of a construction: done.
      ASSERT_NE(root, nullptr);
      root->Release();
      break;
    }
    ++failures;
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(LiveObjects::Count(), with_services) << n;
    EXPECT_EQ(services.live_blocks(), before) << n;
    const std::string last = services.tracer().Dump();
    // A failure may surface in two ways, each with its own trace: as kOutOfMemory with the
    // exception message, or as kUnexpected with the failed construction as the last message.
    if (r == results::kOutOfMemory) {
      EXPECT_TRUE(services.tracer().Holds("Exception during object construction: ")) << n;
    } else {
      EXPECT_EQ(r, results::kUnexpected) << n << last;
      EXPECT_TRUE(services.tracer().last() == "Failed to construct object; result = 0x80000040")
          << n << services.tracer().last();
    }
  }
  // Guards against a loop that succeeds too early and tests nothing: with 23 agents, more than 23
  // failing allocations are expected.
  EXPECT_GT(failures, 23);
  services.allocator().fail_at(0);
  // `services` is still in scope, so its own objects must be dropped before the count can return
  // to the value taken ahead of its construction.
  services.Close();
  EXPECT_EQ(LiveObjects::Count(), live);
  EXPECT_EQ(services.live_blocks(), 0);
}

}  // namespace
}  // namespace zun::format_recognizer
