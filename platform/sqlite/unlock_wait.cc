#include "platform/sqlite/unlock_wait.h"

#include <memory>

#include "platform/sqlite/sqlite_functions.h"
#include "platform/sync/event.h"

namespace zun::sqlite {
namespace {

void SetUnlocked(void** events, int count) {
  for (int i = 0; i < count; ++i) static_cast<platform::Event*>(events[i])->Set();
}

}  // namespace

UnlockWait WaitForUnlockNotify(sqlite3* db, std::uint32_t timeout_ms) noexcept {
  const auto notify = Functions().sqlite3_unlock_notify;
  if (!notify) return {platform::WaitOutcome::kTimeout, kNoUnlockNotify};
  // Without an event the wait below fails at once (invalid handle).
  const std::unique_ptr<platform::Event> event = platform::Event::Create(true, false);
  const int registration = event ? notify(db, &SetUnlocked, event.get()) : SQLITE_OK;
  const platform::WaitOutcome outcome = platform::WaitForSingleObject(event.get(), timeout_ms);
  if (outcome != platform::WaitOutcome::kSignaled && outcome != platform::WaitOutcome::kAbandoned &&
      event)
    notify(db, nullptr, nullptr);
  return {outcome, registration};
}

}  // namespace zun::sqlite
