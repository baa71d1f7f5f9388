// Arbitrary bytes into the binary reader. The first byte picks the format
// flags, the rest is the input. A read that succeeds must survive a second
// round: what is written again reads back, and its size is what
// GetSerializedSize says.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_setup.h"

namespace {

using namespace zun;
using zun::serialization::testing::Rich;

fuzz::FuzzServices& Services() {
  static fuzz::FuzzServices* services = new fuzz::FuzzServices();
  return *services;
}

void RoundTrip(IBinarySerializerEx* serializer, IAllocator* allocator, const ObjectRef& object,
               std::uint32_t flags) {
  std::uint32_t f = flags;
  ByteRange range{nullptr, nullptr};
  if (Failed(serializer->Serialize(object, allocator, &f, &range, nullptr))) return;
  const std::size_t written = static_cast<std::size_t>(range.end - range.begin);
  std::uint32_t size = 0;
  f = flags;
  if (Failed(serializer->GetSerializedSize(object, &f, &size, nullptr)) || size != written)
    std::abort();
  // The reader of the stream form starts after the stream header.
  const std::size_t skip = (flags & binary_flags::kStream) ? 12 : 0;
  AnyObjectPtr again;
  f = flags;
  ConstByteRange in{range.begin + skip, range.end};
  if (Failed(serializer->Deserialize(&again, &f, &in, nullptr))) std::abort();
  allocator->Free(range.begin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  auto& s = Services();
  const std::uint32_t flags = fuzz::kFlagSets[data[0] % fuzz::kFlagSetCount];
  ++data;
  --size;
  IBinarySerializerEx* ex = s.serializer.get();
  IBinarySerializer* plain = s.serializer.get();

  // Into a rich structure in place.
  {
    Rich rich;
    AnyObject target{&rich, DescriptorOf<Rich>(), nullptr};
    std::uint32_t consumed = 0;
    const result_t r = plain->Deserialize(data, data + size, &target, &consumed, flags);
    if (consumed > size) std::abort();
    if (Succeeded(r)) RoundTrip(ex, &s.locator.allocator, {&rich, DescriptorOf<Rich>()}, flags);
  }
  // Into whatever type the stored id names, with the error chain asked for.
  {
    AnyObjectPtr made;
    std::uint32_t f = flags;
    ConstByteRange range{data, data + size};
    ISerializerError* error = nullptr;
    const result_t r = ex->Deserialize(&made, &f, &range, &error);
    if (error) error->Release();
    if (Succeeded(r)) {
      if (!made.object) std::abort();
      RoundTrip(ex, &s.locator.allocator, {made.object, made.descriptor}, flags);
    }
  }
  // The serializer traces what it refuses; kept for the whole run, those
  // lines would fill the memory.
  s.locator.tracer.Clear();
  return 0;
}
