// A thread-local slot shared by several holders: the slot holder the thread
// shared context hands out. Its storage and holder count belong to the
// context, which creates, counts and frees it under its critical section.
#pragma once

#include <cstdint>

#include "zun/system/sync_objects.h"

namespace zun::services {

class SlotHolder final : public ISlotHolder {
 public:
  // Takes over the thread-local index `index`, with one holder.
  explicit SlotHolder(std::uint32_t index) noexcept : index_(index) {}
  // Frees the index (the values stored in it are the holders' business).
  ~SlotHolder();
  SlotHolder(const SlotHolder&) = delete;
  SlotHolder& operator=(const SlotHolder&) = delete;

  // ISlotHolder; a failure here is a caller error (a slot already freed) and
  // is reported through the internal check as well.
  result_t GetValue(void** out) noexcept override;
  result_t SetValue(void* value) noexcept override;

  // Called only under the context's critical section.
  void AddHolder() noexcept { ++holders_; }
  // Answers the holders left.
  std::uint32_t RemoveHolder() noexcept { return --holders_; }

 private:
  const std::uint32_t index_;
  std::uint32_t holders_ = 1;
};

}  // namespace zun::services
