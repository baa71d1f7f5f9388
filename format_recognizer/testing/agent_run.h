// Runs one agent over bytes and reads back its answer: the code and the
// verdict chain, head first, as (format id, confidence) pairs.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "format_recognizer/core/agent.h"
#include "format_recognizer/testing/recognizer_services.h"

namespace zun::format_recognizer::testing {

struct AgentRun {
  result_t code;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;
};

inline AgentRun RunAgent(IFormatAgent* agent, std::string_view data, std::uint8_t more,
                         std::vector<std::uint32_t> wanted) {
  AgentParams params;
  params.formats = std::move(wanted);
  params.moreDataFollows = more;
  const auto* begin = reinterpret_cast<const std::uint8_t*>(data.data());
  IAgentVerdict* head = nullptr;
  AgentRun run{agent->Recognize(begin, begin + data.size(), &params, &head), {}};
  InterfacePtr<IAgentVerdict> at = InterfacePtr<IAgentVerdict>::Adopt(head);
  while (at) {
    std::uint32_t id = 0, confidence = 0;
    EXPECT_EQ(at->GetFormatId(&id), 0);
    EXPECT_EQ(at->GetConfidence(&confidence), 0);
    run.chain.emplace_back(id, confidence);
    InterfacePtr<IAgentVerdict> next;
    EXPECT_EQ(at->GetNext(next.Out()), 0);
    at = std::move(next);
  }
  return run;
}

// Every format id of an agent's descriptor table.
inline std::vector<std::uint32_t> FormatsOf(std::span<const FormatDescriptor> table) {
  std::vector<std::uint32_t> ids;
  for (const FormatDescriptor& d : table) ids.push_back(d.formatId);
  return ids;
}

// What GetFormats announces, checked for the contract's version and stride.
inline std::span<const FormatDescriptor> Announced(IFormatAgent* agent) {
  std::uint16_t version = 0, size = 0;
  std::uint32_t count = 0;
  const FormatDescriptor* table = nullptr;
  EXPECT_EQ(agent->GetFormats(&version, &size, &count, &table), 0);
  EXPECT_EQ(version, 256);
  EXPECT_EQ(size, 20);
  return {table, count};
}

// One agent of class Agent over the recognizer's test services; everything
// it made must be handed back by the end of the test.
template <class Agent>
class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agent_ = InterfacePtr<IFormatAgent>::Adopt(CreateAgent<Agent>(services_.locator()));
    ASSERT_TRUE(agent_);
  }
  void TearDown() override {
    agent_ = nullptr;
    services_.Close();
    EXPECT_EQ(services_.references(), 0u);
    EXPECT_EQ(services_.live_blocks(), 0);
  }
  // By default every format of the agent is wanted.
  AgentRun Run(std::string_view data, std::uint8_t more = 0,
               std::vector<std::uint32_t> wanted = FormatsOf(Agent::Descriptors())) {
    return RunAgent(agent_.get(), data, more, std::move(wanted));
  }

  RecognizerServices services_;
  InterfacePtr<IFormatAgent> agent_;
};

}  // namespace zun::format_recognizer::testing
