// The text and script agents from 16 threads at once, each with its own
// texts, against the answers of one thread: the agents and the parse driver
// share nothing but read-only tables and the pattern table compiled on
// first use.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "format_recognizer/script_syntax/script_syntax_agents.h"
#include "format_recognizer/testing/agent_run.h"
#include "format_recognizer/testing/recognizer_services.h"
#include "format_recognizer/text/script_comment_agent.h"
#include "format_recognizer/text/text_agent.h"

namespace zun::format_recognizer {
namespace {

using testing::AgentRun;

// The first call comes from the worker threads, and the language lets exactly one of them build a
// static local while the others wait. The UTF-16 entry passes its length, 6, because the
// constructor without one would stop at the first zero byte and keep 3.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {
      "@echo off\r\nrem build\r\ngoto end\r\n:end\r\n",
      "// comment\nvar a = 1;\nfunction f(x) { return x === 1; }\n",
      "Option Explicit\r\nDim x\r\nx = 1\r\nWScript.Echo x\r\n",
      "<!DOCTYPE html><html><head><title>t</title></head><body></body></html>\n",
      "From: someone\r\nSubject: hello\r\n\r\nbody\r\n",
      "just some plain words of a letter, nothing more\n",
      std::string("\xff\xfe<\0h\0", 6),
      std::string(300, '\x01'),
  };
  return texts;
}

TEST(ScriptAgentsThreads, SixteenThreadsAgreeWithOne) {
  zun::format_recognizer::testing::RecognizerServices services;
  std::vector<InterfacePtr<IFormatAgent>> agents;
  std::vector<std::vector<std::uint32_t>> wanted;
  // Both vectors grow together, so index a names an agent and its wanted formats.
  auto add = [&](IFormatAgent* agent, std::span<const FormatDescriptor> table) {
    agents.push_back(InterfacePtr<IFormatAgent>::Adopt(agent));
    wanted.push_back(testing::FormatsOf(table));
  };
  add(CreateAgent<TextAgent>(services.locator()), TextAgent::Descriptors());
  add(CreateAgent<ScriptCommentAgent>(services.locator()), ScriptCommentAgent::Descriptors());
  add(CreateAgent<VbsAgent>(services.locator()), VbsAgent::Descriptors());
  add(CreateAgent<ScriptSyntaxAgent>(services.locator()), ScriptSyntaxAgent::Descriptors());
  add(CreateAgent<ScriptSyntaxAgent2>(services.locator()), ScriptSyntaxAgent2::Descriptors());

  // The order of the runs is fixed: 5 agents by 8 texts by 2 values of more make 80. In a failure
  // message, run 37 = 2 * 16 + 2 * 2 + 1 is agent 2, text 2, more = 1.
  auto all_runs = [&] {
    std::vector<AgentRun> runs;
    for (std::size_t a = 0; a < agents.size(); ++a)
      for (const std::string& text : Texts())
        for (std::uint8_t more : {0, 1})
          runs.push_back(testing::RunAgent(agents[a].get(), text, more, wanted[a]));
    return runs;
  };
  // Sized before any thread starts, so no element moves while a thread writes to its own one.
  std::vector<std::vector<AgentRun>> results(16);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) result = all_runs();
    });
  for (std::thread& t : threads) t.join();
  // The single-threaded answers come last on purpose: computed first, they would already have done
  // the first-use work that the threads are meant to race for.
  const std::vector<AgentRun> expected = all_runs();
  for (const auto& result : results) {
    // Stops the test on a size mismatch, as the loop below indexes both vectors by i.
    ASSERT_EQ(result.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(result[i].code, expected[i].code) << "run " << i;
      EXPECT_EQ(result[i].chain, expected[i].chain) << "run " << i;
    }
  }
  // The agents go before the services close, so that the reference count can reach zero.
  agents.clear();
  services.Close();
  EXPECT_EQ(services.references(), 0u);
}

}  // namespace
}  // namespace zun::format_recognizer
