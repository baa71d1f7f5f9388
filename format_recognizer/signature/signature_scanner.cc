/*
 * Finds the formats a block matches by moving scan points through the signature graph. A scan
 * starts with one point on the root; a fork replaces its point by one point per start offset, and
 * the same pass then processes those. Each point walks on until its path ends, which removes it,
 * or until it lacks bytes, which keeps it. The points left after the pass decide between a final
 * answer and a pending one. The graph is built from the signature list at compile time.
 */
#include "format_recognizer/signature/signature_scanner.h"

#include <cstring>

#include "format_recognizer/signature/signatures.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::format_recognizer::signature_scanner {
namespace {

// Must be a code that Failed() accepts, or ScanBlock would keep ended points and the scan would
// look pending.
constexpr result_t kPathEnded = results::kAlreadyDone;

constexpr builder::Graph kGraph = builder::BuildGraph(kSignatures);

constexpr SignatureData kShipped{kGraph.root,     kGraph.forks,   kGraph.pairs,
                                 kGraph.tables,   kGraph.sequences, kGraph.results,
                                 kGraph.patterns};

void ErrorLine(ITracer* tracer, const char* function, const char* message, result_t code) {
  ZUN_TRACE_ERROR(tracer) << function << ": " << message << ", res=" << static_cast<std::int32_t>(code);
}

}  // namespace

const SignatureData& ShippedSignatureData() noexcept { return kShipped; }

result_t SignatureScanner::RecognizeFormat(ScanResults& results, const std::uint8_t* begin,
                                           const std::uint8_t* end) const {
  if (!data_) {
    ErrorLine(tracer_.get(), "format_recognizer::signature_scanner::SignatureScanner::RecognizeFormat",
              "There is no scanner data", results::kInvalidArgument);
    return results::kInvalidArgument;
  }
  ScanState state;
  ResetScan(state);
  // A null or empty range scans zero bytes: the root point at position 0 is not below the end 0,
  // so it waits and the scan reports pending paths.
  ScanBlock(state, begin, begin && end > begin ? static_cast<std::size_t>(end - begin) : 0);
  results = std::move(state.results);
  return state.points.empty() ? results::kOk : kMorePathsPending;
}

void SignatureScanner::ResetScan(ScanState& state) const {
  state.offset = 0;
  state.points.clear();
  state.results.clear();
  if (data_->root != kNoNode) state.points.push_back({data_->root, 0});
}

void SignatureScanner::ScanBlock(ScanState& state, const std::uint8_t* block,
                                 std::size_t size) const {
  // Points appended while the pass runs are processed in the same pass.
  std::size_t kept = 0;
  // Uses an index because a fork appends to the vector and may move its storage. kept never
  // exceeds i, so no unread point is overwritten.
  for (std::size_t i = 0; i < state.points.size(); ++i) {
    if (Failed(ProcessScanPoint(state, i, block, size))) continue;
    state.points[kept++] = state.points[i];
  }
  state.points.resize(kept);
}

result_t SignatureScanner::ProcessScanPoint(ScanState& state, std::size_t index,
                                            const std::uint8_t* block, std::size_t size) const {
  // A copy, since a fork's push_back may invalidate a reference into the vector.
  const ScanPoint point = state.points[index];
  const std::uint64_t end = state.offset + size;
  if (point.position >= end) return results::kOk;
  if (point.node == kNoNode) return results::kUnspecified;
  std::uint64_t p = point.position - state.offset;
  NodeRef node = point.node;
  for (;;) {
    const std::uint16_t at = IndexOf(node);
    switch (KindOf(node)) {
      case kResultNode: {
        const ResultRecord& r = data_->results[at];
        // The best confidence wins: GIF89a data records 90 after three bytes and raises it to 100
        // after six.
        auto [found, inserted] = state.results.try_emplace(r.formatId, r.confidence);
        if (!inserted && found->second < r.confidence) found->second = r.confidence;
        if (r.next == kNoNode) return kPathEnded;
        node = r.next;
        break;
      }
      case kForkNode: {
        for (const ForkRecord* f = data_->forks + at; f->node != kNoNode; ++f)
          state.points.push_back({f->node, f->start});
        return kPathEnded;
      }
      case kByteTableNode: {
        if (p >= size) return results::kOk;
        const NodeRef next = data_->tables[at].next[block[p]];
        if (next == kNoNode) return kPathEnded;
        node = next;
        ++p;
        break;
      }
      case kBytePairNode: {
        if (p >= size) return results::kOk;
        const BytePairRecord& pair = data_->pairs[at];
        NodeRef next = kNoNode;
        if (block[p] == pair.first)
          next = pair.nextFirst;
        else if (block[p] == pair.second)
          next = pair.nextSecond;
        if (next == kNoNode) return kPathEnded;
        node = next;
        ++p;
        break;
      }
      case kSequenceNode: {
        if (p >= size) return results::kOk;
        const SequenceRecord& s = data_->sequences[at];
        const std::uint8_t skip = s.skipAndFlag & 0x7F;
        p += skip;
        if (skip != 0 && p >= size) return results::kOk;
        if (!(s.skipAndFlag & kSkipOnly)) {
          const std::size_t left = static_cast<std::size_t>(size - p);
          const std::size_t compared = left < s.length ? left : s.length;
          // Compares the bytes at hand before asking for more: with 4 bytes left for an 8-byte
          // pattern, a wrong byte ends the path now, while a matching prefix waits.
          if (std::memcmp(block + p, data_->patterns + s.pattern, compared) != 0) return kPathEnded;
          if (compared < s.length) return results::kOk;
          p += s.length;
        }
        node = s.next;
        break;
      }
      default:
        // Reached by kinds 3, 5 and 7. The failure code drops this point alone; the other points
        // go on.
        ErrorLine(tracer_.get(),
                  "format_recognizer::signature_scanner::SignatureScanner::ProcessScanPoint",
                  "Unknown scanner node", results::kUnspecified);
        return results::kUnspecified;
    }
  }
}

}  // namespace zun::format_recognizer::signature_scanner
