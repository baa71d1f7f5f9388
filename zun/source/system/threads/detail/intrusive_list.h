// A doubly linked list threaded through its elements: linking and unlinking
// never allocate, and an element knows its own place, so removal is O(1).
// An element is on at most one list at a time. Not thread-safe: the owner's
// lock guards it.
#pragma once

#include <cstddef>

#include "platform/check/internal_check.h"

namespace zun::services::detail {

struct ListLinks {
  ListLinks* prev = nullptr;
  ListLinks* next = nullptr;

  bool linked() const noexcept { return next != nullptr; }
};

// T derives from ListLinks.
template <class T>
class IntrusiveList {
 public:
  IntrusiveList() noexcept { head_.prev = head_.next = &head_; }
  IntrusiveList(const IntrusiveList&) = delete;
  IntrusiveList& operator=(const IntrusiveList&) = delete;
  ~IntrusiveList() { ZUN_INTERNAL_CHECK(empty()); }

  bool empty() const noexcept { return head_.next == &head_; }
  std::size_t size() const noexcept { return size_; }

  T* front() const noexcept { return empty() ? nullptr : Cast(head_.next); }
  T* back() const noexcept { return empty() ? nullptr : Cast(head_.prev); }
  // The element after `node`, or null at the end.
  T* next(const T* node) const noexcept {
    const ListLinks* n = static_cast<const ListLinks*>(node)->next;
    return n == &head_ ? nullptr : Cast(const_cast<ListLinks*>(n));
  }
  // The element before `node`, or null at the start.
  T* prev(const T* node) const noexcept {
    const ListLinks* p = static_cast<const ListLinks*>(node)->prev;
    return p == &head_ ? nullptr : Cast(const_cast<ListLinks*>(p));
  }

  void push_front(T* node) noexcept { LinkBefore(head_.next, node); }
  void push_back(T* node) noexcept { LinkBefore(&head_, node); }
  // Before `position`; a null position appends.
  void insert_before(T* position, T* node) noexcept {
    LinkBefore(position ? static_cast<ListLinks*>(position) : &head_, node);
  }

  void remove(T* node) noexcept {
    ListLinks* links = node;
    if (!ZUN_INTERNAL_CHECK(links->linked())) return;
    links->prev->next = links->next;
    links->next->prev = links->prev;
    links->prev = links->next = nullptr;
    --size_;
  }

  T* pop_front() noexcept {
    T* node = front();
    if (node) remove(node);
    return node;
  }

  // Moves every element of `other` to the end of this list.
  void splice_back(IntrusiveList& other) noexcept {
    if (other.empty()) return;
    ListLinks* first = other.head_.next;
    ListLinks* last = other.head_.prev;
    first->prev = head_.prev;
    head_.prev->next = first;
    last->next = &head_;
    head_.prev = last;
    size_ += other.size_;
    other.head_.prev = other.head_.next = &other.head_;
    other.size_ = 0;
  }

 private:
  static T* Cast(ListLinks* links) noexcept { return static_cast<T*>(links); }

  void LinkBefore(ListLinks* position, T* node) noexcept {
    ListLinks* links = node;
    if (!ZUN_INTERNAL_CHECK(!links->linked())) return;
    links->next = position;
    links->prev = position->prev;
    position->prev->next = links;
    position->prev = links;
    ++size_;
  }

  ListLinks head_;
  std::size_t size_ = 0;
};

}  // namespace zun::services::detail
