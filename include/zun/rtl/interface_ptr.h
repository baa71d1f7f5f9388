// InterfacePtr<I>: the one smart holder of interface pointers. It releases
// exactly what it holds, once.
#pragma once

#include <utility>

#include "zun/rtl/internal_check.h"
#include "zun/rtl/iobject.h"

namespace zun {

template <class I>
class InterfacePtr {
 public:
  InterfacePtr() noexcept = default;
  InterfacePtr(std::nullptr_t) noexcept {}
  // Takes a new reference.
  explicit InterfacePtr(I* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  InterfacePtr(const InterfacePtr& o) noexcept : InterfacePtr(o.p_) {}
  InterfacePtr(InterfacePtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~InterfacePtr() { reset(); }

  // The new object gets its reference before the old one loses its own, so
  // assigning an object to itself is safe.
  InterfacePtr& operator=(const InterfacePtr& o) noexcept {
    Assign(o.p_);
    return *this;
  }
  InterfacePtr& operator=(InterfacePtr&& o) noexcept {
    if (this != &o) {
      I* old = std::exchange(p_, std::exchange(o.p_, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  InterfacePtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  // Adopts a pointer that already carries a reference for us.
  static InterfacePtr Adopt(I* p) noexcept {
    InterfacePtr r;
    r.p_ = p;
    return r;
  }

  void Assign(I* p) noexcept {
    if (p) p->AddRef();
    I* old = std::exchange(p_, p);
    if (old) old->Release();
  }

  void reset() noexcept {
    if (I* old = std::exchange(p_, nullptr)) old->Release();
  }

  // Hands the reference to the caller.
  [[nodiscard]] I* Detach() noexcept { return std::exchange(p_, nullptr); }

  // For out parameters. A holder that is not empty releases its object first
  // (filling it would otherwise leak it); that is reported once as a misuse.
  I** Out() noexcept {
    if (p_) {
      ZUN_INTERNAL_CHECK_FAILED();
      reset();
    }
    return &p_;
  }
  void** OutVoid() noexcept { return reinterpret_cast<void**>(Out()); }

  I* get() const noexcept { return p_; }
  I* operator->() const noexcept { return p_; }
  I& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Queries `iid` of this object's id for interface J.
  template <class J>
  result_t As(InterfacePtr<J>& out) const noexcept {
    out.reset();
    if (!p_) return results::kNoInterface;
    return p_->QueryInterface(J::kIid, out.OutVoid());
  }

  friend bool operator==(const InterfacePtr& a, const InterfacePtr& b) noexcept {
    return a.p_ == b.p_;
  }
  friend bool operator==(const InterfacePtr& a, std::nullptr_t) noexcept { return !a.p_; }

 private:
  I* p_ = nullptr;
};

}  // namespace zun
