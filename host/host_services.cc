/*
 * Serves an allocator on the C heap and a tracer that prints to standard output, and passes
 * requests for other interfaces to a further locator when one is set. The reference counts delete
 * nothing: both objects live exactly as long as HostServices. The counts exist to be added up by
 * outstanding(), which tells whether references to the host are still held.
 */
#include "host/host_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zunhost {

using zun::iid_t;
using zun::result_t;
namespace results = zun::results;

class HostServices::Allocator final : public zun::IAllocator {
 public:
  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override { return --count_; }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid != 0 && iid != zun::IAllocator::kIid) {
      *out = nullptr;
      return results::kNoInterface;
    }
    *out = static_cast<zun::IAllocator*>(this);
    AddRef();
    return results::kOk;
  }
  // malloc(0) may return null, which a caller could take for lack of memory, so at least one byte
  // is requested.
  void* Alloc(std::size_t size) override { return std::malloc(size ? size : 1); }
  void* Realloc(void* p, std::size_t size) override {
    // What realloc does with size 0 varies between C libraries, so the block is freed and null
    // returned explicitly.
    if (p && size == 0) {
      std::free(p);
      return nullptr;
    }
    return std::realloc(p, size);
  }
  void Free(void* p) override { std::free(p); }
  std::uint32_t count() const { return count_; }

 private:
  std::atomic<std::uint32_t> count_{0};
};

class HostServices::Tracer final : public zun::ITracer {
 public:
  std::uint32_t AddRef() override { return ++count_; }
  std::uint32_t Release() override { return --count_; }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid != 0 && iid != zun::ITracer::kIid) {
      *out = nullptr;
      return results::kNoInterface;
    }
    *out = static_cast<zun::ITracer*>(this);
    AddRef();
    return results::kOk;
  }
  // Keeps the level and the size in 8 bytes before the text and hands out the address behind them;
  // a size of 100 takes 108 bytes. A non-null *buffer is grown instead: its text and first level
  // are kept, and only the size is rewritten.
  result_t BeginRecord(std::uint32_t level, char** buffer, std::uint32_t size) override {
    if (!buffer) return results::kInvalidArgument;
    auto* block = static_cast<char*>(std::realloc(*buffer ? *buffer - 8 : nullptr, size + 8));
    // A failed realloc leaves the old block alone, and *buffer still points into it.
    if (!block) return results::kOutOfMemory;
    if (!*buffer) std::memcpy(block, &level, sizeof level);
    std::memcpy(block + 4, &size, sizeof size);
    *buffer = block + 8;
    return results::kOk;
  }
  // Prints the record and frees its block, so `buffer` must come from BeginRecord and is invalid
  // afterwards.
  result_t CommitRecord(char* buffer, std::uint32_t length) override {
    if (!buffer) return results::kInvalidArgument;
    std::uint32_t level, size;
    std::memcpy(&level, buffer - 8, sizeof level);
    std::memcpy(&size, buffer - 4, sizeof size);
    // The search for the terminator stops at the recorded size, and a longer explicit length is
    // cut to it, so printing stays inside the block.
    if (length == zun::kTraceLengthZeroTerminated) length = strnlen(buffer, size);
    if (length > size) length = size;
    std::printf("  trace %u\t%.*s\n", level, static_cast<int>(length), buffer);
    std::free(buffer - 8);
    return results::kOk;
  }
  std::uint32_t count() const { return count_; }

 private:
  std::atomic<std::uint32_t> count_{0};
};

HostServices::HostServices() : allocator_(new Allocator), tracer_(new Tracer) {}

HostServices::~HostServices() {
  delete tracer_;
  delete allocator_;
}

result_t HostServices::QueryInterface(iid_t iid, void** out) {
  if (iid != 0 && iid != zun::IServiceLocator::kIid) {
    *out = nullptr;
    return results::kNoInterface;
  }
  *out = static_cast<zun::IServiceLocator*>(this);
  AddRef();
  return results::kOk;
}

result_t HostServices::GetInterface(iid_t iid, std::uint32_t param, void** out) {
  if (iid == zun::IAllocator::kIid) return allocator_->QueryInterface(iid, out);
  if (iid == zun::ITracer::kIid) return tracer_->QueryInterface(iid, out);
  if (more_) return more_->GetInterface(iid, param, out);
  *out = nullptr;
  return results::kNoInterface;
}

// Adds references to the locator itself, the allocator and the tracer; those on the further
// locator are not included.
std::uint32_t HostServices::outstanding() const {
  return count_ + allocator_->count() + tracer_->count();
}

}  // namespace zunhost
