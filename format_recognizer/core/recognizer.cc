/*
 * Compiles a list of wanted formats into a program of agent runs and runs it over an IO. Init
 * stores the root and mode, then BuildProgram picks the agents from the root's index and orders
 * them. RecognizeIO reads one block, passes it to the agents in turn through RunAgent, gathers the
 * answers with CollectVerdicts and lets SelectVerdict choose the winner. Those static steps keep
 * no state, and the stream session uses them too. CreateSession hands the finished program to a
 * new session, which then goes on without the recognizer.
 */
#include "format_recognizer/core/recognizer.h"

#include <algorithm>

#include "format_recognizer/core/errors.h"
#include "format_recognizer/core/recognition_result.h"
#include "format_recognizer/core/stream_session.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kTraceData = 900;
constexpr std::size_t kTraceHeadBytes = 128;

// A format with the agent chosen for one of its subformats. The subformat number is dropped, so a
// format with two subformats gives two assignments.
struct Assignment {
  std::uint32_t formatId;
  AgentCapability capability;
};

std::int32_t Signed(result_t r) { return static_cast<std::int32_t>(r); }

}  // namespace

void Recognizer::Init(FormatRecognizer* root, const RecognizerParams& params) {
  // BuildProgram reads both root_ and exact_mode_, so they are set before it runs.
  root_.Assign(root);
  exact_mode_ = params.exactMode ? 1 : 0;
  BuildProgram(params);
  if (params.formats.size() == 1 && params.formats[0] == kFormatAll) {
    ZUN_TRACE_INFO(tracer()) << "Recognizer " << Hex(this) << " has been created; params: "
                             << (exact_mode_ ? "exact mode, " : "non-exact mode, ") << "all formats";
  } else {
    ZUN_TRACE_INFO(tracer()) << "Recognizer " << Hex(this) << " has been created; params: "
                             << (exact_mode_ ? "exact mode, " : "non-exact mode, ")
                             << static_cast<std::uint32_t>(params.formats.size()) << " format(s)";
  }
  ZUN_TRACE_DETAIL(tracer()) << "Recognizer " << Hex(this)
                             << ": formats: " << IdList(params.formats);
  std::vector<std::uint32_t> agents;
  for (const ProgramEntry& entry : program_) agents.push_back(entry.agent);
  ZUN_TRACE_DETAIL(tracer()) << "Recognizer " << Hex(this) << ": program ("
                             << static_cast<std::uint32_t>(program_.size())
                             << " agent(s)): " << IdList(agents);
}

// Collects the index entries of the wanted formats, takes the mode's best agent for each subformat
// and merges the runs of one agent. An id the index lacks is skipped in silence; it is an error
// only when nothing at all is left.
void Recognizer::BuildProgram(const RecognizerParams& params) {
  const FormatIndex& index = root_->index();
  std::vector<const IndexedFormat*> entries;
  if (params.formats.size() == 1 && params.formats[0] == kFormatAll) {
    for (const auto& [id, entry] : index) entries.push_back(&entry);
  } else {
    for (std::uint32_t id : params.formats) {
      if (id == kFormatAll) ZUN_RECOGNIZER_THROW(u"Incorrect usage of FormatAll");
      if (auto found = index.find(id); found != index.end()) entries.push_back(&found->second);
    }
  }
  std::vector<Assignment> assignments;
  for (const IndexedFormat* entry : entries)
    for (const auto& [subformat, sub] : entry->subformats)
      assignments.push_back({entry->info.id, exact_mode_ ? sub.bestExact : sub.bestNonExact});
  if (assignments.empty()) ZUN_RECOGNIZER_THROW(u"Recognition can not be done in any way");

  // The merge below compares only with the last entry, so the assignments of one agent must lie
  // side by side. A stable sort also keeps the formats of an agent in the order they were
  // collected.
  std::stable_sort(assignments.begin(), assignments.end(),
                   [](const Assignment& a, const Assignment& b) {
                     return a.capability.agent < b.capability.agent;
                   });
  for (const Assignment& a : assignments) {
    const AgentCapability& c = a.capability;
    const std::uint8_t expensive = c.cost == 100 ? 1 : 0;
    if (program_.empty() || program_.back().agent != c.agent) {
      program_.push_back({c.agent, c.minimumSize, c.bytesWanted, expensive, {a.formatId}});
      continue;
    }
    ProgramEntry& entry = program_.back();
    // The run may start once its least demanding format can be told and gets what the most
    // demanding one wants: minimums 3 and 8 with 6 and 8 bytes wanted merge to 3 and 8.
    entry.minimumSize = std::min(entry.minimumSize, c.minimumSize);
    entry.bytesWanted = std::max(entry.bytesWanted, c.bytesWanted);
    entry.expensive |= expensive;
    entry.formats.push_back(a.formatId);
  }
  // Expensive runs go last and each group stays in agent order: agent 0 at cost 100 and agent 1 at
  // cost 0 run as 1, 0. RecognizeIO relies on this when it stops at the first expensive entry.
  std::stable_sort(program_.begin(), program_.end(),
                   [](const ProgramEntry& a, const ProgramEntry& b) {
                     return a.expensive < b.expensive;
                   });
}

// Overwrites the same fields that SelectVerdict fills, so a reused info does not keep the format
// of an earlier call.
void Recognizer::SetNotRecognized(RecognitionInfo& info) {
  info.id = 0;
  info.reserved = 0;
  info.name = u"";
  info.description = u"";
  info.certainty = 0;
}

// Beyond bad arguments, it answers kOk with info filled, kFalse with info cleared, the failure
// code of the seek or read done here, and kUnspecified after an exception. The result chain is
// written only with kOk.
result_t Recognizer::RecognizeIO(const std::vector<IoProperty>* properties, IIO* io,
                                 RecognitionInfo* info, IRecognitionResult** result) noexcept {
  if (!io || !info) return results::kInvalidArgument;
  try {
    static const std::vector<IoProperty> kNoProperties;
    const std::vector<IoProperty>& props = properties ? *properties : kNoProperties;

    std::uint32_t read_size = 0;
    // One block serves all agents, so the largest wish sets its size. Agents that want the whole
    // IO read it themselves; when there are no others the size stays 0 and the seek and read below
    // are skipped.
    for (const ProgramEntry& entry : program_)
      if (entry.bytesWanted != kWholeData) read_size = std::max(read_size, entry.bytesWanted);

    std::vector<std::uint8_t> data;
    if (read_size != 0) {
      if (result_t r = io->Seek(0, 0, nullptr); Failed(r)) {
        ZUN_TRACE_ERROR(tracer()) << "Recognizer " << Hex(this) << ": could not seek in io: "
                                  << Hex(io) << ", res = " << Signed(r);
        return r;
      }
      data.resize(read_size);
      std::uint32_t done = 0;
      result_t r = io->Read(data.data(), read_size, &done);
      // An IO that claims more than it was asked for is broken.
      if (Succeeded(r) && done > read_size) r = results::kUnexpected;
      if (Failed(r)) {
        ZUN_TRACE_ERROR(tracer()) << "Recognizer " << Hex(this) << ": could not read from io: "
                                  << Hex(io) << ", res = " << Signed(r);
        return r;
      }
      if (done == 0) {
        ZUN_TRACE_INFO(tracer()) << "Recognizer " << Hex(this)
                                 << ": io has not been recognized (empty io)";
        SetNotRecognized(*info);
        return results::kFalse;
      }
      // A short read is no error. The agents run on whatever is there, as minimumSize is not
      // looked at here, only in stream sessions.
      data.resize(done);
    }
    const std::uint8_t* begin = data.data();
    const std::uint8_t* end = begin + data.size();
    ZUN_TRACE(tracer(), kTraceData)
        << "Recognizer " << Hex(this) << ": io data to recognize ("
        << static_cast<std::uint32_t>(data.size()) << " bytes read): "
        << HexHead{begin, begin + std::min(data.size(), kTraceHeadBytes)};

    std::vector<VerdictRecord> records;
    bool certain = false;
    for (const ProgramEntry& entry : program_) {
      if (entry.expensive && certain) break;
      InterfacePtr<IAgentVerdict> verdict;
      // The zero says that no more data follows: an IO gets one pass, even when it is longer than
      // the block read.
      const result_t r = RunAgent(*root_, entry, exact_mode_, props, 0, begin, end,
                                  entry.bytesWanted == kWholeData ? io : nullptr, verdict.Out());
      // Any other code, including a failed seek from RunAgent, only means that this agent has no
      // verdict. A partial one counts in full, as nothing will refine it later.
      if (r != results::kOk && r != kPartialOk) continue;
      if (!verdict) ZUN_RECOGNIZER_THROW(u"Recognition agent has not set a verdict");
      std::uint32_t confidence = 0;
      if (Succeeded(verdict->GetConfidence(&confidence)) && confidence == kCertain) certain = true;
      CollectVerdicts(verdict.get(), records);
    }
    if (records.empty()) {
      ZUN_TRACE_INFO(tracer()) << "Recognizer " << Hex(this) << ": io has not been recognized";
      SetNotRecognized(*info);
      return results::kFalse;
    }
    SelectVerdict(records, *root_, *info, result);
    ZUN_TRACE_INFO(tracer()) << "Recognizer " << Hex(this)
                             << ": io has been successfully recognized: " << VerdictList(records);
    return results::kOk;
  } catch (const Exception& e) {
    ZUN_TRACE_ERROR(tracer()) << "Recognizer " << Hex(this)
                              << ": could not recognize data: " << ErrorText(e);
  } catch (const std::exception& e) {
    ZUN_TRACE_ERROR(tracer()) << "Recognizer " << Hex(this) << ": could not recognize data: " << e;
  }
  return results::kUnspecified;
}

result_t Recognizer::RunAgent(const FormatRecognizer& root, const ProgramEntry& entry,
                              std::uint8_t exact_mode, const std::vector<IoProperty>& properties,
                              std::uint8_t more_data_follows, const std::uint8_t* begin,
                              const std::uint8_t* end, IIO* io, IAgentVerdict** verdict) {
  if (entry.agent >= root.agents().size()) ZUN_RECOGNIZER_THROW(u"Incorrect agent id");
  const AgentRecord& agent = root.agents()[entry.agent];
  AgentParams params;
  params.formats = entry.formats;
  params.properties = properties;
  params.moreDataFollows = more_data_follows;
  params.exactMode = exact_mode;
  if (!io) return agent.agent->Recognize(begin, end, &params, verdict);
  // The block read or an earlier agent may have moved the position, so each whole-data agent
  // starts from a fresh rewind.
  if (result_t r = io->Seek(0, 0, nullptr); Failed(r)) return r;
  // Only agents with an IO interface declare whole-data descriptors.
  if (!agent.ioAgent) return results::kNotSupported;
  return agent.ioAgent->Recognize(io, &params, verdict);
}

void Recognizer::CollectVerdicts(IAgentVerdict* head, std::vector<VerdictRecord>& records) {
  InterfacePtr<IAgentVerdict> at(head);
  // Numbering restarts at 0 for each agent, so the index ranks a verdict within its own chain and
  // records of different agents can share it.
  for (std::uint32_t n = 0; at; ++n) {
    VerdictRecord record{0, 0, n};
    (void)at->GetFormatId(&record.formatId);
    (void)at->GetConfidence(&record.confidence);
    records.push_back(record);
    InterfacePtr<IAgentVerdict> next;
    (void)at->GetNext(next.Out());
    at = std::move(next);
  }
}

// Keeps the best record of each format, drops those below kCertain when one reaches it, and orders
// the rest by chain index. For 7/90/1, 7/80/0 and 9/75/0 (format, confidence, index) the second is
// dropped and 9 wins with index 0 over 7; had the first been 7/100/1, only 7 would remain.
void Recognizer::SelectVerdict(std::vector<VerdictRecord>& records, const FormatRecognizer& root,
                               RecognitionInfo& info, IRecognitionResult** result) {
  if (records.empty()) ZUN_RECOGNIZER_THROW(u"Logic error: vector of recognition results is empty");
  if (records.size() > 1) {
    // Within a format the highest confidence comes first, and unique keeps the first of each
    // group.
    std::sort(records.begin(), records.end(), [](const VerdictRecord& a, const VerdictRecord& b) {
      if (a.formatId != b.formatId) return a.formatId > b.formatId;
      return a.confidence > b.confidence;
    });
    records.erase(std::unique(records.begin(), records.end(),
                              [](const VerdictRecord& a, const VerdictRecord& b) {
                                return a.formatId == b.formatId;
                              }),
                  records.end());
    std::stable_sort(records.begin(), records.end(),
                     [](const VerdictRecord& a, const VerdictRecord& b) {
                       return a.confidence > b.confidence;
                     });
    if (records.front().confidence >= kCertain)
      records.erase(std::remove_if(records.begin(), records.end(),
                                   [](const VerdictRecord& r) { return r.confidence < kCertain; }),
                    records.end());
    // Stability decides ties: with equal chain indexes the higher confidence stays first, and with
    // equal confidence the higher format id.
    std::stable_sort(records.begin(), records.end(),
                     [](const VerdictRecord& a, const VerdictRecord& b) {
                       return a.chainIndex < b.chainIndex;
                     });
  }
  auto fill = [&](const VerdictRecord& record) -> const FormatInfo& {
    auto found = root.index().find(record.formatId);
    if (found == root.index().end())
      ZUN_RECOGNIZER_THROW(u"Recognition agent returned unknown format id");
    const FormatInfo& format = found->second.info;
    info.id = format.id;
    info.reserved = format.reserved;
    info.name = format.name;
    info.description = format.description;
    info.certainty = record.confidence == kCertain ? 2 : 1;
    return format;
  };
  if (!result) {
    fill(records.front());
    return;
  }
  InterfacePtr<IRecognitionResult> chain;
  // Each node needs its successor when it is made, so the chain grows from the last record to the
  // first. The last call of fill is then for the winner, which leaves info describing it.
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    const FormatInfo& format = fill(*r);
    InterfacePtr<IRecognitionResult> made;
    ZUN_THROW_IF_FAILED(RecognitionResult::Create(root.locator(), format, info.certainty,
                                                  chain.get(), made.Out()));
    chain = std::move(made);
  }
  *result = chain.Detach();
}

result_t Recognizer::CreateSession(const std::vector<IoProperty>* properties,
                                   IStreamRecognitionSession** session) noexcept {
  InterfacePtr<StreamRecognitionSession> made;
  try {
    static const std::vector<IoProperty> kNoProperties;
    const std::vector<IoProperty>& props = properties ? *properties : kNoProperties;
    std::uint64_t data_size = StreamRecognitionSession::kUnknownSize;
    for (const IoProperty& p : props) {
      // Another type than an unsigned integer tells no size.
      if (p.id != kIoPropertySize) continue;
      if (p.value.value_tag() == variant_tags::kUInt32)
        data_size = *p.value.Value<variant_tags::kUInt32>();
      else if (p.value.value_tag() == variant_tags::kUInt64)
        data_size = *p.value.Value<variant_tags::kUInt64>();
    }
    ZUN_THROW_IF_FAILED(CreateObject(locator(), made.Out()));
    made->Init(root_.get(), *this, props, data_size);
    if (data_size == StreamRecognitionSession::kUnknownSize) {
      ZUN_TRACE_INFO(tracer()) << "Recognizer " << Hex(this) << ": stream recognition session "
                               << Hex(made.get()) << " has been created; data size is unknown";
    } else {
      ZUN_TRACE_INFO(tracer()) << "Recognizer " << Hex(this) << ": stream recognition session "
                               << Hex(made.get()) << " has been created; data size is "
                               << data_size;
    }
  } catch (const Exception& e) {
    ZUN_TRACE_ERROR(tracer()) << "Recognizer " << Hex(this)
                              << ": could not initialize stream recognizer: " << ErrorText(e);
    return results::kUnspecified;
  } catch (const std::exception& e) {
    ZUN_TRACE_ERROR(tracer()) << "Recognizer " << Hex(this)
                              << ": could not initialize stream recognizer: " << e;
    return results::kUnspecified;
  }
  if (!ZUN_INTERNAL_CHECK(session != nullptr)) return results::kInvalidArgument;
  *session = made.Detach();
  return results::kOk;
}

}  // namespace zun::format_recognizer
