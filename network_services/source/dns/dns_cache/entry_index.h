// The entries of one shard of a DNS cache table by key: chains through the
// entries themselves in a power-of-two array of buckets. Each entry keeps
// its hash, so a lookup costs a multiplication and a shift to its bucket,
// and a comparison of the keys only for an entry whose hash matches.
//
// `Node` has the members `std::uint64_t hash` and `Node* next`; the index
// links the nodes it is given and owns none of them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zun::network_services::dns {

template <class Node>
class EntryIndex {
 public:
  // The node of `hash` that `matches` accepts, or null.
  template <class Match>
  Node* Find(std::uint64_t hash, Match matches) const noexcept {
    if (buckets_.empty()) return nullptr;
    for (Node* node = buckets_[BucketOf(hash)]; node; node = node->next) {
      if (node->hash == hash && matches(*node)) return node;
    }
    return nullptr;
  }

  // Grows the buckets first, so a failed allocation changes nothing.
  void Insert(Node* node) {
    if (size_ >= buckets_.size()) Grow();
    Node*& head = buckets_[BucketOf(node->hash)];
    node->next = head;
    head = node;
    ++size_;
  }

  // A node the index does not hold changes nothing.
  void Erase(Node* node) noexcept {
    if (buckets_.empty()) return;
    for (Node** link = &buckets_[BucketOf(node->hash)]; *link; link = &(*link)->next) {
      if (*link == node) {
        *link = node->next;
        --size_;
        return;
      }
    }
  }

  // Hands every node to `take` (which may free it) and empties the index.
  template <class Take>
  void Drain(Take take) noexcept {
    for (Node*& head : buckets_) {
      while (Node* node = head) {
        head = node->next;
        take(node);
      }
    }
    size_ = 0;
  }

  template <class Visit>
  void ForEach(Visit visit) const {
    for (Node* head : buckets_) {
      for (Node* node = head; node; node = node->next) visit(node);
    }
  }

  std::size_t size() const noexcept { return size_; }

 private:
  // The high bits of the hash times the golden ratio: independent of the low
  // bits that chose the shard.
  std::size_t BucketOf(std::uint64_t hash) const noexcept {
    return static_cast<std::size_t>((hash * 0x9e3779b97f4a7c15ull) >> shift_);
  }

  void Grow() {
    const std::size_t count = buckets_.empty() ? 8 : buckets_.size() * 2;
    std::vector<Node*> old(count, nullptr);
    old.swap(buckets_);
    shift_ = 64 - std::countr_zero(count);
    for (Node* head : old) {
      while (Node* node = head) {
        head = node->next;
        Node*& to = buckets_[BucketOf(node->hash)];
        node->next = to;
        to = node;
      }
    }
  }

  std::vector<Node*> buckets_;
  std::size_t size_ = 0;
  int shift_ = 64;
};

}  // namespace zun::network_services::dns
