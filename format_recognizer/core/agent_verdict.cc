/*
 * Builds the linked verdicts an agent answers with. Each new verdict goes in front of those
 * already made, so following GetNext reads the chain from the newest to the oldest. Every link
 * holds a reference to the one after it, which keeps the rest of the chain alive for as long as
 * its head is held.
 */
#include "format_recognizer/core/agent.h"

#include "zun/rtl/object.h"

namespace zun::format_recognizer {
namespace {

class AgentVerdict final : public ServiceObject<AgentVerdict, IAgentVerdict> {
 public:
  explicit AgentVerdict(IServiceLocator* locator) : ServiceObject(locator) {}

  void Set(IAgentVerdict* next, std::uint32_t format_id, std::uint32_t confidence) noexcept {
    format_id_ = format_id;
    confidence_ = confidence;
    next_.Assign(next);
  }

  result_t GetFormatId(std::uint32_t* format_id) noexcept override {
    if (!ZUN_INTERNAL_CHECK(format_id != nullptr)) return results::kInvalidArgument;
    *format_id = format_id_;
    return results::kOk;
  }
  result_t GetConfidence(std::uint32_t* confidence) noexcept override {
    if (!ZUN_INTERNAL_CHECK(confidence != nullptr)) return results::kInvalidArgument;
    *confidence = confidence_;
    return results::kOk;
  }
  // The caller gets a reference of its own to release; the end of the chain is null with kOk, not
  // a failure.
  result_t GetNext(IAgentVerdict** next) noexcept override {
    if (!ZUN_INTERNAL_CHECK(next != nullptr)) return results::kInvalidArgument;
    *next = next_.get();
    if (*next) (*next)->AddRef();
    return results::kOk;
  }

 private:
  std::uint32_t format_id_ = 0;
  std::uint32_t confidence_ = 0;
  InterfacePtr<IAgentVerdict> next_;
};

}  // namespace

result_t CreateAgentVerdict(IServiceLocator* locator, IAgentVerdict* next,
                            std::uint32_t format_id, std::uint32_t confidence,
                            IAgentVerdict** out) noexcept {
  AgentVerdict* verdict = nullptr;
  if (result_t r = CreateObject(locator, &verdict); Failed(r)) return r;
  verdict->Set(next, format_id, confidence);
  // The verdict already exists here, so it must be released before returning.
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) {
    verdict->Release();
    return results::kInvalidArgument;
  }
  *out = verdict;
  return results::kOk;
}

result_t AddVerdict(IServiceLocator* locator, std::uint32_t format_id, std::uint32_t confidence,
                    IAgentVerdict** head) noexcept {
  if (!ZUN_INTERNAL_CHECK(head != nullptr)) return results::kInvalidArgument;
  // Kept aside because the call below overwrites `*head` without releasing it. Adding B to a chain
  // headed by A leaves A with two references, B's and the chain's old one, until the old one is
  // released.
  IAgentVerdict* previous = *head;
  if (result_t r = CreateAgentVerdict(locator, previous, format_id, confidence, head); Failed(r))
    return r;
  if (previous) previous->Release();
  return results::kOk;
}

}  // namespace zun::format_recognizer
