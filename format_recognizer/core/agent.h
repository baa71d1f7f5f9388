// The contract between the recognizer and its format agents.
//
// An agent announces its formats as a static table of FormatDescriptor
// records (GetFormats); the recognizer reads the table through the stride it
// announces, never through sizeof. One run hands the agent the leading bytes
// of the data (or, for an agent that wants the whole data, the IO) and the
// AgentParams; the agent answers with a code and, on 0 or kPartialOk, a
// chain of verdicts in the slot (the head is the verdict made last).
//
//   0            recognized                 kPartialOk  recognized from a prefix
//   0x80000044   needs more data            0x8000004a  none of the wanted formats
//
// One agent serves every recognition of its root at once: Recognize must be
// safe to call concurrently for different data.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/format_recognizer/recognizer.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"

namespace zun::format_recognizer {

struct FormatDescriptor {
  std::uint32_t formatId;
  std::uint32_t subformat;
  std::uint32_t minimumSize;  // a stream session starts the agent at this many bytes
  std::uint32_t bytesWanted;  // kWholeData: the agent reads the IO itself
  std::uint8_t cost;          // 0, 50 or 100; lower is preferred in non-exact mode
  std::uint8_t accuracy;      // 0 to 100; higher is preferred in exact mode
  std::uint16_t reserved;
};
static_assert(sizeof(FormatDescriptor) == 20, "descriptors are 20-byte records");

inline constexpr std::uint32_t kWholeData = 0xFFFFFFFFu;
inline constexpr std::uint16_t kAgentContractVersion = 256;
inline constexpr std::uint16_t kDescriptorSize = 20;
// A verdict at this confidence proves the format.
inline constexpr std::uint32_t kCertain = 100;

struct AgentParams {
  std::uint16_t version = kAgentContractVersion;
  std::uint16_t size = kDescriptorSize;
  std::vector<std::uint32_t> formats;  // report only these
  std::vector<IoProperty> properties;  // the caller's, unchanged
  std::uint8_t moreDataFollows = 0;    // 1: the bytes are a prefix, more can come
  std::uint8_t exactMode = 0;
};

struct IAgentVerdict : IObject {
  static constexpr iid_t kIid = 0x6727a42c;
  virtual result_t GetFormatId(std::uint32_t* format_id) = 0;
  virtual result_t GetConfidence(std::uint32_t* confidence) = 0;
  // The next verdict with a reference, or null at the end of the chain.
  virtual result_t GetNext(IAgentVerdict** next) = 0;

 protected:
  ~IAgentVerdict() = default;
};

struct IFormatAgent : IObject {
  static constexpr iid_t kIid = 0x7c3c3da3;
  virtual result_t GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                              std::uint32_t* count, const FormatDescriptor** table) = 0;
  // `*verdict` is null on entry.
  virtual result_t Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                             const AgentParams* params, IAgentVerdict** verdict) = 0;

 protected:
  ~IFormatAgent() = default;
};

// The agents that read the data themselves; the IO stands at offset 0.
struct IIOFormatAgent : IObject {
  static constexpr iid_t kIid = 0x4088b7c5;
  virtual result_t Recognize(IIO* io, const AgentParams* params, IAgentVerdict** verdict) = 0;

 protected:
  ~IIOFormatAgent() = default;
};

// A new verdict in `*out` (overwritten, not released) with a reference to
// `next`. To report a further format an agent passes the slot's head as
// `next` and then releases its own reference to that head.
result_t CreateAgentVerdict(IServiceLocator* locator, IAgentVerdict* next,
                            std::uint32_t format_id, std::uint32_t confidence,
                            IAgentVerdict** out) noexcept;

// Adds a verdict at the head of the chain `*head` (null: an empty chain):
// the new verdict holds the old head, whose reference the caller gave up. On
// a failure the chain is unchanged; the caller releases it and returns the
// failure.
result_t AddVerdict(IServiceLocator* locator, std::uint32_t format_id, std::uint32_t confidence,
                    IAgentVerdict** head) noexcept;

// A verdict chain built in one run through AddVerdict: released at the end
// of the run unless handed to the verdict slot.
class VerdictChain {
 public:
  explicit VerdictChain(IServiceLocator* locator) noexcept : locator_(locator) {}
  VerdictChain(const VerdictChain&) = delete;
  VerdictChain& operator=(const VerdictChain&) = delete;
  ~VerdictChain() {
    if (head_) head_->Release();
  }
  result_t Add(std::uint32_t format_id, std::uint32_t confidence) noexcept {
    return AddVerdict(locator_, format_id, confidence, &head_);
  }
  bool empty() const noexcept { return head_ == nullptr; }
  // 0 with the chain in `*slot`, or 0x8000004a for an empty chain.
  result_t HandTo(IAgentVerdict** slot) noexcept {
    if (!head_) return results::kNotMatched;
    *slot = head_;
    head_ = nullptr;
    return results::kOk;
  }

 private:
  IServiceLocator* locator_;
  IAgentVerdict* head_ = nullptr;
};

// The answer to data too short to decide: ask for more when more can come.
inline result_t ShortDataAnswer(const AgentParams& params) noexcept {
  return params.moreDataFollows ? results::kBufferTooSmall : results::kNotMatched;
}

// Reads from the IO's position until `count` bytes came, the IO ends or a
// read fails (short reads are read on); how many came.
inline std::uint32_t ReadUpTo(IIO* io, void* buffer, std::uint32_t count) noexcept {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t got = 0;
  while (got < count) {
    std::uint32_t done = 0;
    if (io->Read(out + got, count - got, &done) < 0 || done == 0 || done > count - got) break;
    got += done;
  }
  return got;
}

// Builds one agent; null when it could not be built (already traced).
using AgentCreator = IFormatAgent* (*)(IServiceLocator* locator);

// The creator of agent class T (a ServiceObject answering IFormatAgent).
template <class T>
IFormatAgent* CreateAgent(IServiceLocator* locator) noexcept;

// Whether `format_id` is one of the run's wanted formats.
inline bool IsWanted(const AgentParams& params, std::uint32_t format_id) noexcept {
  for (std::uint32_t wanted : params.formats)
    if (wanted == format_id) return true;
  return false;
}

}  // namespace zun::format_recognizer

#include "zun/rtl/object.h"

template <class T>
zun::format_recognizer::IFormatAgent* zun::format_recognizer::CreateAgent(
    IServiceLocator* locator) noexcept {
  if (!ZUN_INTERNAL_CHECK(locator != nullptr)) return nullptr;
  T* agent = nullptr;
  if (Failed(CreateObject(locator, &agent))) return nullptr;
  return agent;
}
