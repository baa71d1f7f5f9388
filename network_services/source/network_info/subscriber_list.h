// The copy-on-write subscriber list of the network components: writers
// replace a vector that a delivery still holds, deliveries take one
// reference on the current vector and call its subscribers outside the
// lock. Insertion order is kept; a subscriber may be listed more than once.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "zun/rtl/internal_check.h"
#include "zun/rtl/pod_vector.h"
#include "zun/rtl/result.h"

namespace zun::network_services::network_info {

template <class Subscriber>
class SubscriberList {
 public:
  // Throws BadAllocation when the first vector cannot be had.
  SubscriberList() : current_(new Shared()) {}
  ~SubscriberList() { Drop(current_); }
  SubscriberList(const SubscriberList&) = delete;
  SubscriberList& operator=(const SubscriberList&) = delete;

  // Appends `subscriber` (one reference). Throws BadAllocation.
  void Add(Subscriber* subscriber) {
    Shared* old = nullptr;
    {
      std::lock_guard guard(lock_);
      if (current_->count.load(std::memory_order_acquire) == 1) {
        current_->items.reserve(current_->items.size() + 1);
        subscriber->AddRef();
        current_->items.push_back(subscriber);
        return;
      }
      Shared* copy = new Shared();
      try {
        copy->items.reserve(current_->items.size() + 1);
        for (Subscriber* s : current_->items) {
          s->AddRef();
          copy->items.push_back(s);
        }
        subscriber->AddRef();
        copy->items.push_back(subscriber);
      } catch (...) {
        Drop(copy);
        throw;
      }
      old = current_;
      current_ = copy;
    }
    Drop(old);
  }

  // Removes the first entry of `subscriber`: 0, or 0x8000004c when it is not
  // listed. Throws BadAllocation.
  result_t Remove(Subscriber* subscriber) {
    Shared* old = nullptr;
    {
      std::lock_guard guard(lock_);
      auto& items = current_->items;
      std::uint32_t at = 0;
      while (at < items.size() && items[at] != subscriber) ++at;
      if (at == items.size()) return results::kNotFound;
      if (current_->count.load(std::memory_order_acquire) == 1) {
        items.erase(items.begin() + at);
        return results::kOk;
      }
      Shared* copy = new Shared();
      try {
        copy->items.reserve(items.size() - 1);
        for (std::uint32_t i = 0; i < items.size(); ++i) {
          if (i == at) continue;
          items[i]->AddRef();
          copy->items.push_back(items[i]);
        }
      } catch (...) {
        Drop(copy);
        throw;
      }
      old = current_;
      current_ = copy;
    }
    Drop(old);
    return results::kOk;
  }

  // Calls `call(subscriber)` for each entry of the current vector, outside
  // the lock.
  template <class Call>
  void ForEach(Call&& call) noexcept {
    Shared* snapshot;
    {
      std::lock_guard guard(lock_);
      snapshot = current_;
      snapshot->count.fetch_add(1, std::memory_order_relaxed);
    }
    for (Subscriber* subscriber : snapshot->items) {
      if (ZUN_INTERNAL_CHECK(subscriber != nullptr)) call(subscriber);
    }
    Drop(snapshot);
  }

 private:
  struct Shared {
    std::atomic<std::int32_t> count{1};
    PodVector<Subscriber*, ReleasePointer> items;
  };

  static void Drop(Shared* shared) noexcept {
    if (shared && shared->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared;
  }

  std::mutex lock_;
  Shared* current_;
};

}  // namespace zun::network_services::network_info
