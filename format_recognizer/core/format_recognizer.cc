/*
 * Loads the format agents, merges their format tables into one index, and creates categorizers and
 * recognizers for callers. Init must run LoadAgents before InitCategorizer, since the second step
 * walks the index the first one fills, adding names and choosing the preferred agent of each
 * subformat for exact and non-exact mode. Failures in these two steps travel as exceptions, which
 * Init traces and turns into a result code.
 */
#include "format_recognizer/core/format_recognizer.h"

#include <algorithm>
#include <cstring>

#include "format_recognizer/categorizer/format_categorizer.h"
#include "format_recognizer/core/errors.h"
#include "format_recognizer/core/recognizer.h"

namespace zun::format_recognizer {
namespace {

constexpr std::size_t kAgentCount = 23;
constexpr std::uint32_t kTraceFailure = 200;
constexpr std::uint32_t kTraceAgentFormats = 900;

// Cost decides before the bytes wanted: cost 0 with kWholeData goes ahead of cost 50 with 512
// bytes. At equal cost kWholeData, the largest value, comes last.
bool NonExactFirst(const AgentCapability& a, const AgentCapability& b) {
  if (a.cost != b.cost) return a.cost < b.cost;
  return a.bytesWanted < b.bytesWanted;
}

// Accuracy 100 at cost 100 goes ahead of accuracy 90 at cost 0; cost and then bytes wanted only
// break ties.
bool ExactFirst(const AgentCapability& a, const AgentCapability& b) {
  if (a.accuracy != b.accuracy) return a.accuracy > b.accuracy;
  if (a.cost != b.cost) return a.cost < b.cost;
  return a.bytesWanted < b.bytesWanted;
}

// `candidates` must not be empty. It is taken by value, so the list in the index keeps its order,
// and the stable sort gives a full tie to the agent that comes first among the creators.
template <class Less>
AgentCapability Best(std::vector<AgentCapability> candidates, Less less) {
  std::stable_sort(candidates.begin(), candidates.end(), less);
  return candidates.front();
}

}  // namespace

FormatRecognizer::FormatRecognizer(IServiceLocator* locator,
                                   std::span<const AgentCreator> creators)
    : ServiceObject(locator), creators_(creators) {
  index_.max_load_factor(1.0f);
}

result_t FormatRecognizer::Init() noexcept {
  try {
    LoadAgents();
    InitCategorizer();
    return results::kOk;
  } catch (const Exception& e) {
    ZUN_TRACE(tracer(), kTraceFailure)
        << "FormatRecognizer: component has not initialized: " << ErrorText(e);
  } catch (const std::exception& e) {
    ZUN_TRACE(tracer(), kTraceFailure) << "FormatRecognizer: component has not initialized: " << e;
  } catch (...) {
    ZUN_TRACE(tracer(), kTraceFailure) << "FormatRecognizer: component has not initialized: "
                                       << "unknown exception";
  }
  return results::kUnexpected;
}

void FormatRecognizer::LoadAgents() {
  agents_.reserve(std::max(kAgentCount, creators_.size()));
  for (std::uint32_t i = 0; i < creators_.size(); ++i) {
    AgentRecord record;
    record.agent = InterfacePtr<IFormatAgent>::Adopt(creators_[i](locator()));
    if (!record.agent) ZUN_RECOGNIZER_THROW(u"Could not create agent");
    // An agent without an IO interface is the common case.
    (void)record.agent->QueryInterface(IIOFormatAgent::kIid, record.ioAgent.OutVoid());

    std::uint16_t version = 0, descriptor_size = 0;
    std::uint32_t count = 0;
    const FormatDescriptor* table = nullptr;
    if (Failed(record.agent->GetFormats(&version, &descriptor_size, &count, &table)))
      ZUN_RECOGNIZER_THROW(u"Could not get formats information from agent");
    // With a shorter stride the copy below would read past the end of a record; a longer one is
    // accepted.
    if (descriptor_size < sizeof(FormatDescriptor))
      ZUN_RECOGNIZER_THROW(u"Agent returned unexpected structSize");

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table);
    for (std::uint32_t j = 0; j < count; ++j) {
      // Records may be longer than ours: read the first 20 bytes of each.
      FormatDescriptor d;
      // With a stride of 24, record 2 is read from bytes 48 to 67 of the table and its last 4
      // bytes are skipped.
      std::memcpy(&d, bytes + std::size_t{j} * descriptor_size, sizeof d);
      record.formats.push_back(d.formatId);
      IndexedFormat& entry = index_[d.formatId];
      // An entry just made by the lookup has no subformats yet, so this runs once per format,
      // however many agents announce it.
      if (entry.subformats.empty()) {
        entry.info.id = d.formatId;
        entry.subformats.max_load_factor(1.0f);
      }
      // `i` is also the agent's position in agents_, because each pass of the outer loop either
      // appends one record or throws.
      entry.subformats[d.subformat].candidates.push_back(
          {i, d.minimumSize, d.bytesWanted, d.cost, d.accuracy});
      ZUN_TRACE(tracer(), kTraceAgentFormats)
          << "Agent #" << i << " capable to recognize format # " << d.formatId;
    }
    std::sort(record.formats.begin(), record.formats.end());
    agents_.push_back(std::move(record));
  }
}

void FormatRecognizer::InitCategorizer() {
  InterfacePtr<FormatCategorizer> categorizer;
  if (Failed(CreateObject(locator(), categorizer.Out())) || Failed(categorizer->Init(nullptr)))
    ZUN_RECOGNIZER_THROW(u"Failed to initialize categorizer");
  for (auto& [id, entry] : index_) {
    FullFormatInfo full;
    // An unknown format is no error: it keeps the id LoadAgents gave it and is still given its
    // best agents below.
    if (Failed(categorizer->LookupFullFormat(id, &full))) {
      ZUN_TRACE_NOTICE(tracer()) << "Format #" << id << " is unknown for categorizer";
    } else {
      entry.info.id = full.id;
      entry.info.reserved = full.reserved;
      entry.info.name = std::move(full.name);
      entry.info.description = std::move(full.description);
    }
    for (auto& [subformat, sub] : entry.subformats) {
      // LoadAgents makes a subformat only while adding a candidate to it, so Best never gets an
      // empty list here.
      sub.bestNonExact = Best(sub.candidates, NonExactFirst);
      sub.bestExact = Best(sub.candidates, ExactFirst);
    }
  }
}

result_t FormatRecognizer::CreateCategorizer(const CategoryTemplate* category_template,
                                             IFormatCategorizer** categorizer) noexcept {
  if (!ZUN_INTERNAL_CHECK(categorizer != nullptr)) return results::kInvalidArgument;
  *categorizer = nullptr;
  InterfacePtr<FormatCategorizer> made;
  if (Failed(CreateObject(locator(), made.Out()))) return results::kUnexpected;
  // The code from Init goes to the caller as it is, while a failed creation is reported as
  // kUnexpected; either way the caller's slot stays null.
  if (result_t r = made->Init(category_template); Failed(r)) return r;
  *categorizer = made.Detach();
  return results::kOk;
}

namespace {

// Builds a recognizer of `root` and answers its interface I.
template <class I>
result_t CreateRecognizer(FormatRecognizer* root, const RecognizerParams* params, I** out,
                          const char* failure) noexcept {
  InterfacePtr<Recognizer> made;
  try {
    // Thrown rather than returned, so a null `params` ends like a failed build: traced, and
    // answered with kUnspecified.
    if (!params) throw InvalidArgumentException(ZUN_SOURCE_FILE, __LINE__, results::kInvalidArgument);
    ZUN_THROW_IF_FAILED(CreateObject(root->locator(), made.Out()));
    made->Init(root, *params);
  } catch (const Exception& e) {
    ZUN_TRACE_ERROR(root->tracer()) << failure << ErrorText(e);
    return results::kUnspecified;
  } catch (const std::exception& e) {
    ZUN_TRACE_ERROR(root->tracer()) << failure << e;
    return results::kUnspecified;
  }
  // On this return `made` still owns the recognizer and releases it; past it, Detach passes that
  // reference to the caller.
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  *out = static_cast<I*>(made.Detach());
  return results::kOk;
}

}  // namespace

result_t FormatRecognizer::CreateStreamRecognizer(const RecognizerParams* params,
                                                  IStreamRecognizer** recognizer) noexcept {
  return CreateRecognizer(this, params, recognizer, "Could not create stream recognizer: ");
}

result_t FormatRecognizer::CreateIORecognizer(const RecognizerParams* params,
                                              IIORecognizer** recognizer) noexcept {
  return CreateRecognizer(this, params, recognizer, "Could not create IO recognizer: ");
}

}  // namespace zun::format_recognizer
