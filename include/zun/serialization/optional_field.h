// The two shapes of optional fields with a presence byte behind the value.
//
//   enabled_t<T>      the value always exists; `enabled` says whether it counts
//                     (stored as "<name>_enabled" after the value)
//   initialized_t<T>  the value exists only while `initialized` is set; reading
//                     a set flag constructs it, a clear flag destroys it
//                     (stored as "<name>_initialized" before the value)
//
// In both the presence byte lies at offset sizeof(T), where the descriptor
// row's value_size says it is.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace zun {

template <class T>
struct enabled_t {
  using value_type = T;
  T value{};
  bool enabled = false;
};

template <class T>
class initialized_t {
 public:
  using value_type = T;
  initialized_t() noexcept = default;
  initialized_t(const initialized_t& other) {
    if (other.initialized_) emplace(*other);
  }
  initialized_t& operator=(const initialized_t& other) {
    if (this == &other) return *this;
    if (other.initialized_ && initialized_) {
      **this = *other;
    } else if (other.initialized_) {
      emplace(*other);
    } else {
      reset();
    }
    return *this;
  }
  ~initialized_t() { reset(); }

  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    new (storage_) T(std::forward<Args>(args)...);
    initialized_ = true;
    return **this;
  }
  void reset() noexcept {
    if (initialized_) (**this).~T();
    initialized_ = false;
  }

  bool has_value() const noexcept { return initialized_; }
  T& operator*() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }
  const T& operator*() const noexcept {
    return *std::launder(reinterpret_cast<const T*>(storage_));
  }
  T* operator->() noexcept { return &**this; }
  const T* operator->() const noexcept { return &**this; }

 private:
  template <class U>
  friend struct OptionalLayout;
  alignas(T) unsigned char storage_[sizeof(T)];
  bool initialized_ = false;
};

// Where the presence byte lies, checked where descriptors are made.
template <class U>
struct OptionalLayout {
  static constexpr std::size_t kEnabledOffset = offsetof(enabled_t<U>, enabled);
  static constexpr std::size_t kInitializedOffset = offsetof(initialized_t<U>, initialized_);
};

}  // namespace zun
