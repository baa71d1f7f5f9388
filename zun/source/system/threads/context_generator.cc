/*
 * Supplies one stateless generator that callers share: what the disable call stores through
 * `context` is what the revert call later needs.
 */
#include "zun/source/system/threads/context_generator.h"

#include "zun/system/detail/wow64_tools.h"

namespace zun::services {
namespace {

class RedirectionOffContext final : public IThreadContextGenerator {
 public:
  result_t CreateContext(void** context) override {
    return system::Wow64DisableFsRedirection(context);
  }
  void DestroyContext(void* context) override { system::Wow64RevertFsRedirection(context); }
};

// Constant-initialized, so even another file's static constructor can already use it.
constinit RedirectionOffContext g_default_generator;

}  // namespace

IThreadContextGenerator& DefaultContextGenerator() noexcept { return g_default_generator; }

}  // namespace zun::services
