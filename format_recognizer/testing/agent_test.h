// The fixture of one agent's tests: the agent over the recognizer's test
// services (every reference and block handed back at the end), runs in data
// mode and in IO mode, and the streams IO mode is tried over.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "filesystem_services/source/packed_io/read_only_memory_io.h"
#include "format_recognizer/testing/agent_run.h"
#include "format_recognizer/testing/recognizer_services.h"

namespace zun::format_recognizer::testing {

template <class Agent>
class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Agent* agent = nullptr;
    ASSERT_EQ(CreateObject(services_.locator(), &agent), 0);
    agent_ = InterfacePtr<Agent>::Adopt(agent);
    for (const FormatDescriptor& d : Agent::Descriptors()) all_.push_back(d.formatId);
  }
  void TearDown() override {
    agent_ = nullptr;
    services_.Close();
    EXPECT_EQ(services_.references(), 0u);
    EXPECT_EQ(services_.live_blocks(), 0);
  }

  // Every format of the agent wanted when `wanted` is empty.
  AgentRun Data(const std::vector<std::uint8_t>& data, std::uint8_t more = 0,
                std::vector<std::uint32_t> wanted = {}) {
    return RunAgent(agent_.get(), data, Params(wanted.empty() ? all_ : std::move(wanted), more));
  }
  AgentRun Run(std::string_view text, std::uint8_t more = 0, std::vector<std::uint32_t> wanted = {}) {
    return RunAgent(agent_.get(), text, more, wanted.empty() ? all_ : std::move(wanted));
  }
  AgentRun Io(IIO* io, std::vector<std::uint32_t> wanted = {}) {
    return RunIoAgent(agent_.get(), io, Params(wanted.empty() ? all_ : std::move(wanted)));
  }
  static InterfacePtr<zun::testing::TestStream> Stream(const std::vector<std::uint8_t>& file) {
    return InterfacePtr<zun::testing::TestStream>::Adopt(new zun::testing::TestStream(file));
  }
  // IO mode over a plain stream, one that reads in short pieces and fails a
  // read at its end, and the packed container's stream, which fails so too.
  std::vector<AgentRun> Streams(const std::vector<std::uint8_t>& file) {
    std::vector<AgentRun> runs;
    runs.push_back(Io(Stream(file).get()));
    auto short_reads = Stream(file);
    short_reads->ShortReads(5, 64);
    short_reads->fail_at_end = true;
    runs.push_back(Io(short_reads.get()));
    InterfacePtr<IIO> packed;
    EXPECT_EQ(filesystem_services::ReadOnlyMemoryIo::Create(services_.locator(), file, packed.Out()), 0);
    if (packed) runs.push_back(Io(packed.get()));
    return runs;
  }
  void ExpectIo(const std::vector<std::uint8_t>& file, const AgentRun& expected) {
    for (const AgentRun& run : Streams(file)) EXPECT_EQ(run, expected);
  }
  // Data mode with the whole file and every IO mode agree on `expected`.
  void ExpectEverywhere(const std::vector<std::uint8_t>& file, const AgentRun& expected) {
    EXPECT_EQ(Data(file), expected);
    ExpectIo(file, expected);
  }

  RecognizerServices services_;
  InterfacePtr<Agent> agent_;
  std::vector<std::uint32_t> all_;
};

}  // namespace zun::format_recognizer::testing
