// Synchronisation objects and per-thread storage as framework services: the
// sync objects factory (service "ZUN Sync objects Factory") makes mutexes,
// named or not; the thread shared context hands out thread-local slots that
// several holders share.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"

namespace zun {

// A mutex the owning thread may lock again; it is free once every Lock has
// its Unlock. A named mutex is shared by every object, in any process of the
// same user, created with that name.
struct IMutex : IObject {
  static constexpr iid_t kIid = 0xd8f8f033;

  // Not supported: answers 0x80000043 and changes nothing.
  virtual result_t Reserved4() = 0;
  // Waits without time limit. 0: the caller owns the mutex. 0x80010106
  // ("Wait abandoned"): its previous owner ended without unlocking it, and
  // the caller owns it now. Otherwise the failure of the wait.
  virtual result_t Lock() = 0;
  // Not supported: answers 0x80000043 and changes nothing.
  virtual result_t Reserved6() = 0;
  // The same wait as Lock.
  virtual result_t Lock7() = 0;
  // Undoes one Lock of the calling thread: 0, or a failure (0x80010100 when
  // the calling thread does not own the mutex).
  virtual result_t Unlock() = 0;

 protected:
  ~IMutex() = default;
};

struct ISyncObjectsFactory : IObject {
  static constexpr iid_t kIid = 0x4ecb4ca0;

  // A new mutex object with one reference in `*out`, nobody owning it, and 0.
  // `name` (zero-terminated UTF-16) names it; an existing mutex of that name
  // is opened and shared. Null or empty: an unnamed mutex of its own. On
  // failure null and the code: 0x80010109 for a name that is not valid UTF-16,
  // 0x80000044 for a name longer than 1023 bytes in UTF-8, 0x80000045 when
  // the name's mutex belongs to another user, 0x80010101 when the name is
  // taken by something that is not a mutex, 0x80000041 out of memory.
  virtual result_t CreateMutex(const char16_t* name, IMutex** out) = 0;

 protected:
  ~ISyncObjectsFactory() = default;
};

// One thread-local slot: the same slot for every thread, a value of its own
// for each (null until the thread sets one). Not reference counted: it lives
// from the AcquireSlot that creates it to the ReleaseSlot that ends it.
// Neither operation takes a lock.
struct ISlotHolder {
  // Stores the calling thread's value in `*out`; 0.
  virtual result_t GetValue(void** out) = 0;
  // Sets the calling thread's value; 0.
  virtual result_t SetValue(void* value) = 0;

 protected:
  ~ISlotHolder() = default;
};

struct IThreadSharedContext : IObject {
  static constexpr iid_t kIid = 0xdcf1a7df;

  // `*holder` null: creates a slot with a count of 1 and stores it there.
  // Otherwise adds one to the count of the slot it points to. 0, or
  // 0x80000041 (out of memory) or the code of the system's failure to give a
  // slot (0x8000006c), `*holder` then left null.
  virtual result_t AcquireSlot(ISlotHolder** holder) = 0;
  // Takes one from the count of `*holder`'s slot; the last release frees the
  // slot and sets `*holder` to null. 0.
  virtual result_t ReleaseSlot(ISlotHolder** holder) = 0;

 protected:
  ~IThreadSharedContext() = default;
};

namespace class_ids {
inline constexpr clsid_t kSyncObjectsFactory = 0xcfc85774;
inline constexpr clsid_t kThreadSharedContext = 0x4887d3f5;
}  // namespace class_ids

}  // namespace zun
