// zun::basic_string_t: the framework's string over narrow (char) and wide
// UTF-16 (char16_t) characters.
//
// Unlike the standard string it holds a reference to a framework allocator, so
// text built in one component can be freed by whoever ends up owning it; a
// null allocator means the process heap. Short texts (15 narrow or 7 wide
// characters) live in a 16-byte inline buffer. The characters are always
// followed by a zero terminator. Sizes are 32-bit.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zun/rtl/heap.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/iobject.h"

namespace zun {

template <class CharT>
class basic_string_t {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>,
                "the framework string holds narrow or UTF-16 text");

 public:
  using value_type = CharT;
  using size_type = std::uint32_t;
  using traits_type = std::char_traits<CharT>;
  using view_type = std::basic_string_view<CharT>;
  using iterator = CharT*;
  using const_iterator = const CharT*;

  static constexpr size_type npos = 0xFFFFFFFFu;
  // The largest size: capacity plus the terminator must still fit 32 bits.
  static constexpr size_type kMaxSize = 0xFFFFFFFDu;
  static constexpr size_type kInlineCapacity = 16 / sizeof(CharT) - 1;

  basic_string_t() noexcept { SetInline(); }
  // Takes one reference to `allocator` (null: the process heap).
  explicit basic_string_t(IAllocator* allocator) noexcept : allocator_(allocator) {
    SetInline();
    if (allocator_) allocator_->AddRef();
  }
  // A null `text` gives an empty string.
  basic_string_t(const CharT* text, IAllocator* allocator = nullptr) : basic_string_t(allocator) {
    if (text) append(text, Length(text));
  }
  basic_string_t(const CharT* text, size_type count, IAllocator* allocator = nullptr)
      : basic_string_t(allocator) {
    append(text, count);
  }
  explicit basic_string_t(view_type text, IAllocator* allocator = nullptr)
      : basic_string_t(allocator) {
    append(text);
  }
  // The copy shares the source's allocator.
  basic_string_t(const basic_string_t& other) : basic_string_t(other.allocator_) {
    append(other.data_, other.size_);
  }
  // At most `count` characters from `pos`, sharing the source's allocator.
  basic_string_t(const basic_string_t& other, size_type pos, size_type count = npos)
      : basic_string_t(other.allocator_) {
    if (pos > other.size_) throw std::out_of_range("zun::basic_string_t::append()");
    append(other.data_ + pos, Clip(count, other.size_ - pos));
  }
  // Takes the source's block and allocator; the source is left empty on the
  // process heap.
  basic_string_t(basic_string_t&& other) noexcept { TakeFrom(other); }

  ~basic_string_t() {
    FreeBlock();
    if (allocator_) allocator_->Release();
  }

  // Same allocator: the characters are copied in place. Different allocator:
  // the string becomes a copy of `other` carrying `other`'s allocator.
  basic_string_t& operator=(const basic_string_t& other) {
    if (this == &other) return *this;
    if (allocator_ == other.allocator_) return assign(other.data_, other.size_);
    basic_string_t copy(other);
    swap(copy);
    return *this;
  }
  basic_string_t& operator=(basic_string_t&& other) noexcept {
    if (this != &other) {
      FreeBlock();
      if (allocator_) allocator_->Release();
      TakeFrom(other);
    }
    return *this;
  }
  basic_string_t& operator=(const CharT* text) { return assign(text); }
  basic_string_t& operator=(view_type text) { return assign(text); }

  void swap(basic_string_t& other) noexcept {
    basic_string_t tmp(std::move(other));
    other = std::move(*this);
    *this = std::move(tmp);
  }

  // ---- Access ----
  const CharT* data() const noexcept { return data_; }
  CharT* data() noexcept { return data_; }
  const CharT* c_str() const noexcept { return data_; }
  size_type size() const noexcept { return size_; }
  size_type length() const noexcept { return size_; }
  size_type capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  // Not referenced again; null means the process heap.
  IAllocator* allocator() const noexcept { return allocator_; }

  CharT& operator[](size_type i) noexcept { return data_[i]; }
  const CharT& operator[](size_type i) const noexcept { return data_[i]; }
  CharT& back() noexcept { return data_[size_ - 1]; }
  const CharT& back() const noexcept { return data_[size_ - 1]; }

  iterator begin() noexcept { return data_; }
  iterator end() noexcept { return data_ + size_; }
  const_iterator begin() const noexcept { return data_; }
  const_iterator end() const noexcept { return data_ + size_; }

  view_type view() const noexcept { return view_type(data_, size_); }
  operator view_type() const noexcept { return view(); }

  // ---- Appending ----
  // `text` may lie inside this string, even when the block has to move.
  basic_string_t& append(const CharT* text, size_type count) {
    if (count == 0) return *this;
    if (count <= capacity_ - size_) {
      traits_type::move(data_ + size_, text, count);
    } else if (!Holds(text)) {
      Grow(GrownCapacity(size_, count, "zun::basic_string_t::reserve_extra()"));
      traits_type::copy(data_ + size_, text, count);
    } else {
      // The old block stays alive until both parts are copied out of it.
      const size_type capacity =
          GrownCapacity(size_, count, "zun::basic_string_t::reserve_extra()");
      CharT* block = Allocate(capacity);
      traits_type::copy(block, data_, size_);
      traits_type::copy(block + size_, text, count);
      Adopt(block, capacity);
    }
    SetSize(size_ + count);
    return *this;
  }
  basic_string_t& append(const CharT* text) { return text ? append(text, Length(text)) : *this; }
  basic_string_t& append(view_type text) { return append(text.data(), Checked(text.size())); }
  basic_string_t& append(const basic_string_t& text) { return append(text.data_, text.size_); }
  basic_string_t& append(size_type count, CharT c) {
    reserve_extra(count);
    traits_type::assign(data_ + size_, count, c);
    SetSize(size_ + count);
    return *this;
  }
  void push_back(CharT c) { append(1, c); }

  basic_string_t& operator+=(const basic_string_t& text) { return append(text); }
  basic_string_t& operator+=(const CharT* text) { return append(text); }
  basic_string_t& operator+=(view_type text) { return append(text); }
  basic_string_t& operator+=(CharT c) { return append(1, c); }

  // ---- Replacing ----
  // `text` may lie inside this string.
  basic_string_t& assign(const CharT* text, size_type count) {
    if (count <= capacity_) {
      traits_type::move(data_, text, count);
    } else {
      // A text this long cannot lie inside the string, so the old block can go.
      const size_type capacity = GrownCapacity(0, count, "zun::basic_string_t::reserve_extra()");
      CharT* block = Allocate(capacity);
      traits_type::copy(block, text, count);
      Adopt(block, capacity);
    }
    SetSize(count);
    return *this;
  }
  basic_string_t& assign(const CharT* text) { return assign(text, text ? Length(text) : 0); }
  basic_string_t& assign(view_type text) { return assign(text.data(), Checked(text.size())); }
  basic_string_t& assign(const basic_string_t& text) { return *this = text; }

  void clear() noexcept { SetSize(0); }

  // A longer `n` fills the new places with `fill`; a shorter one cuts.
  void resize(size_type n, CharT fill = CharT()) {
    if (n > size_) {
      append(n - size_, fill);
    } else {
      SetSize(n);
    }
  }
  // Room for at least `n` characters in all.
  void reserve(size_type n) {
    if (n > size_) reserve_extra(n - size_);
  }

  // Room for `n` more characters. Without it the capacity becomes the larger
  // of twice the old one (one and a half times past 64 KiB) and the size
  // needed.
  void reserve_extra(size_type n) {
    if (n <= capacity_ - size_) return;
    Grow(GrownCapacity(size_, n, "zun::basic_string_t::reserve_extra()"));
  }

  // Opens a gap of `n` characters at `pos` (which must not exceed the size);
  // the size grows by `n`. The gap's contents are left to the caller.
  void resize_extra_at(size_type n, size_type pos) {
    if (pos > size_) throw std::out_of_range("zun::basic_string_t::resize_extra_at");
    if (n == 0) return;
    if (n <= capacity_ - size_) {
      traits_type::move(data_ + pos + n, data_ + pos, size_ - pos);
    } else {
      const size_type capacity = GrownCapacity(size_, n, "zun::basic_string_t::resize_extra_at");
      CharT* block = Allocate(capacity);
      traits_type::copy(block, data_, pos);
      traits_type::copy(block + pos + n, data_ + pos, size_ - pos);
      Adopt(block, capacity);
    }
    SetSize(size_ + n);
  }

  // ---- Comparing ----
  // Compares at most `count` characters from `pos` with `text[0, length)`,
  // character by character as unsigned values; on a common prefix the
  // shorter sorts first. Negative, 0 or positive.
  int compare(size_type pos, size_type count, const CharT* text, size_type length) const {
    if (pos > size_) throw std::out_of_range("zun::basic_string_t::compare");
    return Compare(data_ + pos, Clip(count, size_ - pos), text, length);
  }
  int compare(const basic_string_t& other) const noexcept {
    return Compare(data_, size_, other.data_, other.size_);
  }
  int compare(view_type text) const noexcept {
    return Compare(data_, size_, text.data(), text.size());
  }
  int compare(const CharT* text) const noexcept {
    return compare(text ? view_type(text) : view_type());
  }

  friend bool operator==(const basic_string_t& a, const basic_string_t& b) noexcept {
    return a.compare(b) == 0;
  }
  friend bool operator==(const basic_string_t& a, view_type b) noexcept {
    return a.compare(b) == 0;
  }
  friend bool operator==(const basic_string_t& a, const CharT* b) noexcept {
    return a.compare(b) == 0;
  }
  friend std::strong_ordering operator<=>(const basic_string_t& a,
                                          const basic_string_t& b) noexcept {
    return a.compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const basic_string_t& a, view_type b) noexcept {
    return a.compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const basic_string_t& a, const CharT* b) noexcept {
    return a.compare(b) <=> 0;
  }

 private:
  static size_type Length(const CharT* text) { return Checked(traits_type::length(text)); }
  static size_type Clip(size_type count, size_type room) noexcept {
    return count < room ? count : room;
  }
  // Lengths of outside texts must fit the 32-bit size.
  static size_type Checked(std::size_t n) {
    if (n > kMaxSize) throw std::length_error("zun::basic_string_t::reserve_extra()");
    return static_cast<size_type>(n);
  }
  static int Compare(const CharT* a, std::size_t a_size, const CharT* b,
                     std::size_t b_size) noexcept {
    using U = std::make_unsigned_t<CharT>;
    const std::size_t common = a_size < b_size ? a_size : b_size;
    for (std::size_t i = 0; i < common; ++i) {
      const U x = static_cast<U>(a[i]), y = static_cast<U>(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return a_size < b_size ? -1 : a_size > b_size ? 1 : 0;
  }

  bool IsInline() const noexcept { return data_ == inline_; }
  void SetInline() noexcept {
    data_ = inline_;
    size_ = 0;
    capacity_ = kInlineCapacity;
    inline_[0] = CharT();
  }
  void SetSize(size_type n) noexcept {
    size_ = n;
    data_[n] = CharT();
  }

  // The capacity for `n` characters beyond `base`; `what` names the caller in
  // the length error.
  size_type GrownCapacity(size_type base, size_type n, const char* what) const {
    if (n > kMaxSize - base) {
      ZUN_INTERNAL_CHECK_FAILED();
      throw std::length_error(what);
    }
    const std::uint64_t needed = std::uint64_t{base} + n;
    // A large block grows by half: it is resized in place where the heap
    // can, so the smaller step costs little and leaves less room unused.
    const std::uint64_t grown = std::size_t{capacity_} * sizeof(CharT) >= kResizeFrom
                                    ? std::uint64_t{capacity_} + capacity_ / 2
                                    : std::uint64_t{capacity_} * 2;
    const std::uint64_t capacity = grown > needed ? grown : needed;
    return static_cast<size_type>(capacity < kMaxSize ? capacity : kMaxSize);
  }
  CharT* Allocate(size_type capacity) {
    return static_cast<CharT*>(
        HeapAllocate(allocator_, (std::size_t{capacity} + 1) * sizeof(CharT)));
  }
  // Whether `text` points into this string's block.
  bool Holds(const CharT* text) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    const auto begin = reinterpret_cast<std::uintptr_t>(data_);
    return at >= begin && at <= begin + std::uintptr_t{capacity_} * sizeof(CharT);
  }
  // Moves onto a block of `capacity` characters that keeps the contents and
  // the terminator. A large heap block is resized by its allocator, which
  // can often extend it or remap its pages: no copy, and the pages already
  // touched are not touched afresh. Small blocks, and allocators that
  // cannot resize, take a new block.
  void Grow(size_type capacity) {
    const std::size_t bytes = (std::size_t{capacity} + 1) * sizeof(CharT);
    if (!IsInline() && std::size_t{capacity_} * sizeof(CharT) >= kResizeFrom) {
      if (void* resized = HeapResize(allocator_, data_, bytes)) {
        data_ = static_cast<CharT*>(resized);
        capacity_ = capacity;
        return;
      }
    }
    CharT* block = Allocate(capacity);
    traits_type::copy(block, data_, size_ + 1);
    Adopt(block, capacity);
  }
  static constexpr std::size_t kResizeFrom = 64 * 1024;

  // Frees the old block and moves onto `block`; the size is unchanged.
  void Adopt(CharT* block, size_type capacity) noexcept {
    FreeBlock();
    data_ = block;
    capacity_ = capacity;
  }
  void FreeBlock() noexcept {
    if (!IsInline()) HeapRelease(allocator_, data_);
  }
  // Takes block, size and allocator of `other` and leaves it empty on the
  // process heap. Expects this string to own nothing.
  void TakeFrom(basic_string_t& other) noexcept {
    allocator_ = std::exchange(other.allocator_, nullptr);
    if (other.IsInline()) {
      SetInline();
      traits_type::copy(inline_, other.inline_, other.size_ + 1);
      size_ = other.size_;
    } else {
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
    }
    other.SetInline();
  }

  CharT* data_;
  size_type size_;
  size_type capacity_;
  IAllocator* allocator_ = nullptr;
  CharT inline_[16 / sizeof(CharT)];
};

using string_t = basic_string_t<char>;
using wstring_t = basic_string_t<char16_t>;

}  // namespace zun
