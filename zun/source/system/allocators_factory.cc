#include "zun/source/system/allocators_factory.h"

#include "platform/heap/private_heap.h"

namespace zun::services {
namespace {

// An allocator over a private heap of its own. Destroying it destroys the
// heap and every block still in it.
class PrivateHeapAllocator final : public HeapObject<PrivateHeapAllocator, IAllocator> {
 public:
  explicit PrivateHeapAllocator(bool zero_memory) : alloc_flags_(zero_memory ? kZero : 0) {}
  ~PrivateHeapAllocator() {
    if (heap_ && !platform::HeapDestroy(heap_)) ZUN_INTERNAL_CHECK_FAILED();
  }

  // Answers 0, or 0x8000004b when the heap cannot be created.
  result_t Construct() noexcept {
    heap_ = platform::HeapCreate(0, 0, 0);
    return heap_ ? results::kOk : results::kUnspecified;
  }

  void* Alloc(std::size_t size) noexcept override {
    if (!ZUN_INTERNAL_CHECK(heap_ != nullptr)) return nullptr;
    return platform::HeapAlloc(heap_, alloc_flags_, size);
  }

  // Grown bytes are never zero-filled, in either kind.
  void* Realloc(void* p, std::size_t size) noexcept override {
    if (!ZUN_INTERNAL_CHECK(heap_ != nullptr)) return nullptr;
    if (!p) return platform::HeapAlloc(heap_, 0, size);
    if (size == 0) {
      Free(p);
      return nullptr;
    }
    return platform::HeapReAlloc(heap_, 0, p, size);
  }

  void Free(void* p) noexcept override {
    if (!ZUN_INTERNAL_CHECK(heap_ != nullptr)) return;
    if (!platform::HeapFree(heap_, 0, p)) ZUN_INTERNAL_CHECK_FAILED();
  }

 private:
  static constexpr std::uint32_t kZero = platform::kHeapZeroMemory;
  const std::uint32_t alloc_flags_;
  platform::HeapHandle heap_ = nullptr;
};

}  // namespace

result_t AllocatorsFactory::CreateAllocatorEx(std::uint32_t flags, IAllocator** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  PrivateHeapAllocator* allocator = nullptr;
  const bool zero = (flags & kAllocatorZeroMemory) != 0;
  if (result_t r = CreateObject(locator(), &allocator, zero); Failed(r)) return r;
  *out = allocator;
  return results::kOk;
}

}  // namespace zun::services
