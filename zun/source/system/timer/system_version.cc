/*
 * Keeps the platform's answer in a function-local static, which C++ initialises once even when
 * threads call together.
 */
#include "zun/source/system/timer/system_version.h"

namespace zun::services {
namespace {

// The version must stay declared before the result: members are initialised in that order, and the
// query writes into it.
struct CachedVersion {
  CachedVersion() noexcept
      : result(platform::GetSystemVersion(&version) ? results::kOk : results::kUnspecified) {}
  platform::SystemVersion version;
  result_t result;
};

}  // namespace

result_t QuerySystemVersion(platform::SystemVersion* version) noexcept {
  static const CachedVersion cached;
  if (version) *version = cached.version;
  return cached.result;
}

}  // namespace zun::services
