// Sixteen threads recognizing at once on one root: each with its own IOs and
// sessions, over the files made at test time.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "format_recognizer/core/format_recognizer.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "format_recognizer/testing/fixtures.h"
#include "format_recognizer/testing/recognizer_services.h"

namespace zun::format_recognizer {
namespace {

// All threads share one root and one IO recognizer, while each makes its own stream recognizer.
// Every fixture is recognized twice per round, once as a whole IO and once in portions, so both
// paths must agree with the fixture's format. Threads only count failures; the main thread checks
// the total after joining them.
TEST(RecognizerThreadsTest, SixteenThreadsShareOneRoot) {
  std::random_device seed;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zun_recognizer_threads_" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directory(dir);
  std::vector<std::string> problems;
  const auto fixtures = testing::MakeFixtures(dir, problems);
  EXPECT_TRUE(problems.empty());
  std::vector<std::vector<std::uint8_t>> contents;
  // contents[i] belongs to fixtures[i]. It is filled before any thread starts and only read
  // afterwards, so the threads need no lock for it.
  for (const auto& f : fixtures) contents.push_back(testing::ReadAll(f.path));

  testing::RecognizerServices services;
  services.tracer().set_max_level(500);
  InterfacePtr<FormatRecognizer> root;
  ASSERT_EQ(CreateObject(services.locator(), root.Out(), AgentCreatorTable()), 0);
  RecognizerParams params{{kFormatAll}, 0};
  InterfacePtr<IIORecognizer> io_recognizer;
  ASSERT_EQ(root->CreateIORecognizer(&params, io_recognizer.Out()), 0);

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    // t is copied because the loop changes it while threads run. The rest is held by reference,
    // which is valid since all threads are joined before these locals go away.
    threads.emplace_back([&, t] {
      InterfacePtr<IStreamRecognizer> stream;
      if (Failed(root->CreateStreamRecognizer(&params, stream.Out()))) {
        ++wrong;
        return;
      }
      // Seeding with the thread number gives each thread its own portion sizes and repeats them
      // from run to run.
      std::mt19937 random(t);
      for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < fixtures.size(); ++i) {
          const auto& bytes = contents[i];
          auto io = testing::MakeMemoryIo(bytes);
          RecognitionInfo info;
          InterfacePtr<IRecognitionResult> result;
          if (io_recognizer->RecognizeIO(nullptr, io.get(), &info, result.Out()) != 0 ||
              info.id != fixtures[i].format)
            ++wrong;
          std::vector<IoProperty> properties(1);
          properties[0].id = kIoPropertySize;
          properties[0].value = Variant::Of<variant_tags::kUInt64>(bytes.size());
          InterfacePtr<IStreamRecognitionSession> session;
          if (Failed(stream->CreateSession(&properties, session.Out()))) {
            ++wrong;
            continue;
          }
          result_t code = 0;
          // Portions hold 1 to 4096 bytes, cut to what is left. Each call overwrites code, so only
          // the answer to the last portion counts.
          for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % 4096);
            ConstByteRange range{bytes.data() + at, bytes.data() + at + n};
            code = session->ProcessPortion(&range, &info);
            at += n;
          }
          if (code != 0 || info.id != fixtures[i].format) ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Both shared objects must be released before Close, or their blocks could still be counted as
  // live below.
  io_recognizer = nullptr;
  root = nullptr;
  services.Close();
  EXPECT_EQ(services.live_blocks(), 0);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace zun::format_recognizer
