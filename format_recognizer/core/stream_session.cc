/*
 * Buffers a stream's portions and runs the recognizer's agents over all that has arrived so far.
 * Init copies the program into pending_, keyed by minimum size; each portion then runs the entries
 * that are due, and an agent with no more to say is erased for good. Process combines the answers
 * into one code that tells the caller whether more data could still change the outcome, and a
 * success leaves its chain for GetResult.
 */
#include "format_recognizer/core/stream_session.h"

#include <algorithm>

#include "format_recognizer/core/errors.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kTraceData = 900;
constexpr std::size_t kTraceHeadBytes = 128;

const char* CodeName(result_t r) {
  switch (r) {
    case results::kOk:
      return "sOk";
    case kPartialOk:
      return "sPartialOk";
    case results::kBufferTooSmall:
      return "eBufferTooSmall";
    case results::kFalse:
      return "sFalse";
    default:
      return "";
  }
}

}  // namespace

void StreamRecognitionSession::Init(FormatRecognizer* root, const Recognizer& recognizer,
                                    const std::vector<IoProperty>& properties,
                                    std::uint64_t data_size) {
  root_.Assign(root);
  exact_mode_ = recognizer.exact_mode();
  properties_ = properties;
  data_size_ = data_size;
  // The entries are copied, so the session does not need the recognizer afterwards. Entries with
  // equal minimums keep program order.
  for (const ProgramEntry& entry : recognizer.program()) pending_.emplace(entry.minimumSize, entry);
}

result_t StreamRecognitionSession::ProcessPortion(const ConstByteRange* portion,
                                                  RecognitionInfo* info) noexcept {
  // Two null pointers are a valid empty portion: the due agents run again on the same buffer.
  if (!portion || !info || (portion->begin == nullptr) != (portion->end == nullptr) ||
      portion->end < portion->begin)
    return results::kInvalidArgument;
  try {
    return Process(*portion, *info);
  } catch (const Exception& e) {
    ZUN_TRACE_NOTICE(tracer()) << "Stream recognizer " << Hex(this) << ": stream @"
                               << static_cast<std::uint32_t>(buffer_.size())
                               << " recognition failed: " << ErrorText(e);
    return ResultFromCaughtException();
  } catch (const std::exception& e) {
    ZUN_TRACE_NOTICE(tracer()) << "Stream recognizer " << Hex(this) << ": stream @"
                               << static_cast<std::uint32_t>(buffer_.size())
                               << " recognition failed: " << e;
    return ResultFromCaughtException();
  }
}

result_t StreamRecognitionSession::Process(const ConstByteRange& portion, RecognitionInfo& info) {
  // Checked before buffering, so the count in the trace stays where the last agent left.
  if (pending_.empty()) {
    ZUN_TRACE_INFO(tracer()) << "Stream recognizer " << Hex(this) << ": stream @"
                             << static_cast<std::uint32_t>(buffer_.size())
                             << " has not been recognized: no more agents";
    Recognizer::SetNotRecognized(info);
    return results::kFalse;
  }
  const std::size_t size = static_cast<std::size_t>(portion.end - portion.begin);
  // buffer_ never exceeds the limit, so the subtraction cannot wrap. With 0x80000 bytes held and
  // 0x80001 offered, 0x80000 are taken and the rest is dropped.
  const std::size_t taken = std::min(size, kMaxSessionBuffer - buffer_.size());
  buffer_.insert(buffer_.end(), portion.begin, portion.begin + taken);
  const auto buffered = static_cast<std::uint32_t>(buffer_.size());
  ZUN_TRACE(tracer(), kTraceData)
      << "Stream recognizer " << Hex(this) << ": stream @" << buffered << ", new portion ("
      << static_cast<std::uint64_t>(size) << " byte(s)): "
      << HexHead{portion.begin, portion.begin + std::min(size, kTraceHeadBytes)};

  // upper_bound includes the entries whose minimum equals the buffered size.
  const auto due_end = pending_.upper_bound(buffered);
  if (due_end == pending_.begin()) {
    ZUN_TRACE_INFO(tracer()) << "Stream recognizer " << Hex(this) << ": stream @" << buffered
                             << " has not been recognized: insufficient data";
    return results::kBufferTooSmall;
  }
  // Entries that are not due yet count as waiting, as they may still recognize the stream.
  bool waiting = due_end != pending_.end();
  bool partial = false;
  // An unknown size is the largest 64-bit value, so more data is then expected at every portion.
  const std::uint8_t more = buffered < data_size_ ? 1 : 0;
  const bool room = buffer_.size() < kMaxSessionBuffer;

  std::vector<VerdictRecord> records;
  // Erasing invalidates only the erased entry's iterator, so due_end holds throughout the loop.
  // Agents that stay will see the whole buffer again next time.
  for (auto at = pending_.begin(); at != due_end;) {
    const ProgramEntry& entry = at->second;
    InterfacePtr<IAgentVerdict> verdict;
    const result_t r = Recognizer::RunAgent(*root_, entry, exact_mode_, properties_, more,
                                            buffer_.data(), buffer_.data() + buffer_.size(),
                                            nullptr, verdict.Out());
    if (r == results::kOk || r == kPartialOk) {
      if (r == kPartialOk) partial = true;
      if (!verdict) ZUN_RECOGNIZER_THROW(u"Recognition agent has not set a verdict");
      Recognizer::CollectVerdicts(verdict.get(), records);
      ++at;
    } else if (r == results::kBufferTooSmall) {
      waiting = true;
      ++at;
    } else if (r == results::kNotMatched) {
      ZUN_TRACE(tracer(), kTraceData)
          << "Stream recognizer " << Hex(this) << ": stream @" << buffered
          << ", recognition agent #" << entry.agent << " has finished recognition";
      at = pending_.erase(at);
    } else {
      ZUN_TRACE_ERROR(tracer()) << "Stream recognizer " << Hex(this) << ": stream @" << buffered
                                << ", recognition agent #" << entry.agent
                                << " has returned unexpected result: "
                                << static_cast<std::int32_t>(r);
      at = pending_.erase(at);
    }
  }

  result_t code;
  if (!records.empty()) {
    // SelectVerdict writes the new chain only at its end, so after an exception GetResult finds
    // nothing instead of an outdated chain.
    last_result_ = nullptr;
    Recognizer::SelectVerdict(records, *root_, info, last_result_.Out());
    // A verdict is announced as partial only while it can improve: an agent must have answered
    // partially or be waiting, data must be due and the buffer must have room. Otherwise it is
    // final.
    code = (partial || waiting) && more && room ? kPartialOk : results::kOk;
    ZUN_TRACE_INFO(tracer()) << "Stream recognizer " << Hex(this) << ": stream @" << buffered
                             << " has been successfully recognized: " << VerdictList(records)
                             << ", " << CodeName(code);
  } else {
    if (waiting && more && room) {
      code = results::kBufferTooSmall;
    } else {
      Recognizer::SetNotRecognized(info);
      code = results::kFalse;
    }
    ZUN_TRACE_INFO(tracer()) << "Stream recognizer " << Hex(this) << ": stream @" << buffered
                             << " has not been recognized: " << CodeName(code);
  }
  return code;
}

result_t StreamRecognitionSession::GetResult(IRecognitionResult** result) noexcept {
  if (!ZUN_INTERNAL_CHECK(result != nullptr)) return results::kInvalidArgument;
  if (!last_result_) return results::kNotFound;
  *result = last_result_.get();
  (*result)->AddRef();
  return results::kOk;
}

}  // namespace zun::format_recognizer
