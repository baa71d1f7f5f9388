// Runs one agent over bytes or an IO and reads back its verdict chain, head
// first; and makes test files with the system's tools, read back as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format_recognizer/core/agent.h"

namespace zun::format_recognizer::testing {

using Chain = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // format id, confidence

struct AgentRun {
  result_t code;
  Chain chain;
  bool operator==(const AgentRun&) const = default;
};

inline void PrintTo(const AgentRun& run, std::ostream* os) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08X [", static_cast<unsigned>(run.code));
  *os << text;
  for (const auto& [id, confidence] : run.chain) {
    std::snprintf(text, sizeof text, " 0x%08X/%u", id, confidence);
    *os << text;
  }
  *os << " ]";
}

inline Chain TakeChain(IAgentVerdict* head) {
  Chain chain;
  InterfacePtr<IAgentVerdict> at = InterfacePtr<IAgentVerdict>::Adopt(head);
  while (at) {
    std::uint32_t id = 0, confidence = 0;
    EXPECT_EQ(at->GetFormatId(&id), 0);
    EXPECT_EQ(at->GetConfidence(&confidence), 0);
    chain.emplace_back(id, confidence);
    InterfacePtr<IAgentVerdict> next;
    EXPECT_EQ(at->GetNext(next.Out()), 0);
    at = std::move(next);
  }
  return chain;
}

inline AgentParams Params(std::vector<std::uint32_t> wanted, std::uint8_t more = 0) {
  AgentParams params;
  params.formats = std::move(wanted);
  params.moreDataFollows = more;
  return params;
}

inline AgentRun RunAgent(IFormatAgent* agent, std::span<const std::uint8_t> data,
                         const AgentParams& params) {
  IAgentVerdict* head = nullptr;
  const result_t code = agent->Recognize(data.data(), data.data() + data.size(), &params, &head);
  return {code, TakeChain(head)};
}

inline AgentRun RunIoAgent(IIOFormatAgent* agent, IIO* io, const AgentParams& params) {
  IAgentVerdict* head = nullptr;
  const result_t code = agent->Recognize(io, &params, &head);
  return {code, TakeChain(head)};
}

// Text given as bytes.
inline AgentRun RunAgent(IFormatAgent* agent, std::string_view data, std::uint8_t more,
                         std::vector<std::uint32_t> wanted) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(data.data());
  return RunAgent(agent, std::span<const std::uint8_t>(begin, data.size()),
                  Params(std::move(wanted), more));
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

inline std::vector<std::uint32_t> AllFormats(IFormatAgent* agent) {
  std::uint16_t version = 0, size = 0;
  std::uint32_t count = 0;
  const FormatDescriptor* table = nullptr;
  EXPECT_EQ(agent->GetFormats(&version, &size, &count, &table), 0);
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < count; ++i) ids.push_back(table[i].formatId);
  return ids;
}

// What `command` writes to its standard output; a failed run fails the test.
inline std::vector<std::uint8_t> CommandOutput(const std::string& command) {
  std::vector<std::uint8_t> out;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (!pipe) return out;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.insert(out.end(), buffer, buffer + n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// The bytes a Python script writes to sys.stdout.buffer, run by the system's
// interpreter; the script is handed through a quoted here-document.
inline std::vector<std::uint8_t> PythonOutput(const std::string& script) {
  return CommandOutput("/usr/bin/python3 - <<'PYTHON_END'\n" + script + "\nPYTHON_END\n");
}

}  // namespace zun::format_recognizer::testing
