// FormatRecognizer: the recognizer's root (class 0x7e38cec9). Building it
// creates the agents of its creator table, indexes every format they
// declare, joins the index with a freshly loaded format registry and
// chooses, per format and subformat, the agent for each mode. Afterwards it
// is only read: recognizers and sessions hold it and use its agents and
// index from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <boost/unordered_map.hpp>

#include "format_recognizer/core/agent.h"
#include "zun/format_recognizer/recognizer.h"
#include "zun/rtl/object.h"

namespace zun::format_recognizer {

struct AgentCapability {
  std::uint32_t agent = 0;  // the agent's number: its place in the creator table
  std::uint32_t minimumSize = 0;
  std::uint32_t bytesWanted = 0;
  std::uint8_t cost = 0;
  std::uint8_t accuracy = 0;
};

struct SubformatEntry {
  std::vector<AgentCapability> candidates;  // in loading order
  AgentCapability bestNonExact;
  AgentCapability bestExact;
};

using SubformatMap = boost::unordered_map<std::uint32_t, SubformatEntry>;

struct IndexedFormat {
  FormatInfo info;  // only the id when the registry does not know the format
  SubformatMap subformats;
};

using FormatIndex = boost::unordered_map<std::uint32_t, IndexedFormat>;

struct AgentRecord {
  InterfacePtr<IFormatAgent> agent;
  InterfacePtr<IIOFormatAgent> ioAgent;  // null when the agent reads no IO
  std::vector<std::uint32_t> formats;    // ascending
};

class FormatRecognizer final : public ServiceObject<FormatRecognizer, IFormatRecognizer> {
 public:
  FormatRecognizer(IServiceLocator* locator, std::span<const AgentCreator> creators);

  // The second construction step: LoadAgents, then InitCategorizer. 0x80000040
  // after one line when either fails.
  result_t Construct() noexcept { return Init(); }
  result_t Init() noexcept;

  result_t CreateCategorizer(const CategoryTemplate* category_template,
                             IFormatCategorizer** categorizer) noexcept override;
  result_t CreateStreamRecognizer(const RecognizerParams* params,
                                  IStreamRecognizer** recognizer) noexcept override;
  result_t CreateIORecognizer(const RecognizerParams* params,
                              IIORecognizer** recognizer) noexcept override;

  const std::vector<AgentRecord>& agents() const noexcept { return agents_; }
  const FormatIndex& index() const noexcept { return index_; }

 private:
  void LoadAgents();
  void InitCategorizer();

  std::span<const AgentCreator> creators_;
  std::vector<AgentRecord> agents_;
  FormatIndex index_;
};

}  // namespace zun::format_recognizer
