// The binary serializer against protobuf, side by side: one settings
// structure of 30 mixed fields, and a vector of 10,000 small structures.
// Each benchmark reports ns per object (ns_per_object) and MB/s of the form
// it writes or reads (bytes_per_second).
#include <benchmark/benchmark.h>

#include <vector>

#include "serialization/source/binary_serializer.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "serialization_bench.pb.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/describe.h"

namespace zunbench_types {

// Nested in Settings as origin, with a descriptor of its own that has to be registered too.
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
ZUN_DECLARE_SERIALIZABLE(Point, 0x7e000001)

struct Settings {
  // The scalars have no initializers, so an object must be made with braces, as in Settings s{},
  // to start from zero. A new field also needs an entry in the descriptor below and the same value
  // in both MakeSettings and MakeSettingsMessage, or the two serializers no longer carry equal
  // data.
  std::uint32_t u1, u2, u3, u4, u5, u6, u7, u8, u9, u10;
  std::int32_t i1, i2, i3, i4;
  std::uint64_t l1, l2, l3;
  bool b1, b2;
  double d1, d2;
  zun::string_t s1, s2, s3, s4;
  zun::wstring_t w1, w2;
  Point origin;
  std::vector<std::uint32_t> numbers;
  zun::ByteVector blob;
};
ZUN_DECLARE_SERIALIZABLE(Settings, 0x7e000002)

struct Small {
  // MakeBatch fills this by position, so reordering the fields would put values into the wrong
  // ones, in some cases without a compiler error.
  std::uint32_t id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  double weight = 0;
  bool active = false;
};
ZUN_DECLARE_SERIALIZABLE(Small, 0x7e000003)

struct Batch {
  std::vector<Small> items;
};
ZUN_DECLARE_SERIALIZABLE(Batch, 0x7e000004)

ZUN_DEFINE_SERIALIZABLE(Point, ZUN_FIELD(Point, x), ZUN_FIELD(Point, y))
ZUN_DEFINE_SERIALIZABLE(Settings, ZUN_FIELD(Settings, u1), ZUN_FIELD(Settings, u2),
                        ZUN_FIELD(Settings, u3), ZUN_FIELD(Settings, u4), ZUN_FIELD(Settings, u5),
                        ZUN_FIELD(Settings, u6), ZUN_FIELD(Settings, u7), ZUN_FIELD(Settings, u8),
                        ZUN_FIELD(Settings, u9), ZUN_FIELD(Settings, u10), ZUN_FIELD(Settings, i1),
                        ZUN_FIELD(Settings, i2), ZUN_FIELD(Settings, i3), ZUN_FIELD(Settings, i4),
                        ZUN_FIELD(Settings, l1), ZUN_FIELD(Settings, l2), ZUN_FIELD(Settings, l3),
                        ZUN_FIELD(Settings, b1), ZUN_FIELD(Settings, b2), ZUN_FIELD(Settings, d1),
                        ZUN_FIELD(Settings, d2), ZUN_FIELD(Settings, s1), ZUN_FIELD(Settings, s2),
                        ZUN_FIELD(Settings, s3), ZUN_FIELD(Settings, s4), ZUN_FIELD(Settings, w1),
                        ZUN_FIELD(Settings, w2), ZUN_FIELD(Settings, origin),
                        ZUN_FIELD(Settings, numbers), ZUN_FIELD(Settings, blob))
ZUN_DEFINE_SERIALIZABLE(Small, ZUN_FIELD(Small, id), ZUN_FIELD(Small, x), ZUN_FIELD(Small, y),
                        ZUN_FIELD(Small, weight), ZUN_FIELD(Small, active))
ZUN_DEFINE_SERIALIZABLE(Batch, ZUN_FIELD(Batch, items))

}  // namespace zunbench_types

namespace {

using namespace zun;
using zunbench_types::Batch;
using zunbench_types::Settings;

// Used by both batch builders and by Report, so the per-object time stays right when the size
// changes.
constexpr int kBatchSize = 10000;

// Mixes small, large and negative numbers, since a variable-length encoding depends on magnitude:
// in groups of 7 bits, 1 takes one byte, 200 takes two and 0xFFFFFFFF takes five. The values must
// stay equal to those in MakeSettingsMessage.
Settings MakeSettings() {
  Settings s{};
  s.u1 = 1, s.u2 = 200, s.u3 = 30000, s.u4 = 4000000, s.u5 = 5, s.u6 = 60, s.u7 = 700;
  s.u8 = 8000, s.u9 = 90000, s.u10 = 0xFFFFFFFFu;
  s.i1 = -1, s.i2 = 22, s.i3 = -3333, s.i4 = 44444;
  // The ull suffix is needed, because shifting a 32-bit int by 40 is undefined.
  s.l1 = 1, s.l2 = 1ull << 40, s.l3 = 0xFFFFFFFFFFFFull;
  s.b1 = true, s.b2 = false;
  s.d1 = 0.5, s.d2 = 3.14159;
  s.s1 = "thread-pool", s.s2 = "C:/var/lib/zun/settings", s.s3 = "x", s.s4 = "default";
  s.w1 = wstring_t(u"Display name"), s.w2 = wstring_t(u"caf\u00e9");
  s.origin = {10, -20};
  s.numbers = {1, 2, 3, 500, 70000};
  s.blob = {1, 2, 3, 4, 5, 6, 7, 8};
  return s;
}

zunbench::Settings MakeSettingsMessage() {
  zunbench::Settings m;
  m.set_u1(1), m.set_u2(200), m.set_u3(30000), m.set_u4(4000000), m.set_u5(5), m.set_u6(60);
  m.set_u7(700), m.set_u8(8000), m.set_u9(90000), m.set_u10(0xFFFFFFFFu);
  m.set_i1(-1), m.set_i2(22), m.set_i3(-3333), m.set_i4(44444);
  m.set_l1(1), m.set_l2(1ull << 40), m.set_l3(0xFFFFFFFFFFFFull);
  m.set_b1(true), m.set_b2(false);
  m.set_d1(0.5), m.set_d2(3.14159);
  m.set_s1("thread-pool"), m.set_s2("C:/var/lib/zun/settings"), m.set_s3("x");
  m.set_s4("default");
  // The same text as the wide strings in MakeSettings, but in UTF-8: the accented letter takes two
  // bytes here and one UTF-16 unit there.
  m.set_w1("Display name"), m.set_w2("caf\xc3\xa9");
  m.mutable_origin()->set_x(10), m.mutable_origin()->set_y(-20);
  for (std::uint32_t n : {1u, 2u, 3u, 500u, 70000u}) m.add_numbers(n);
  // The explicit length makes the blob eight bytes without relying on a terminator, so a zero byte
  // could be added to it later.
  m.set_blob(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  return m;
}

Batch MakeBatch() {
  Batch b;
  b.items.resize(kBatchSize);
  // The fields follow from the index and repeat at different periods. Item 700 gets x = 700 % 640
  // = 60, y = -(700 % 480) = -220, weight 175.0 and active false. Quarters are exact in a double.
  // The cast is required because braces reject the narrowing from int.
  for (int i = 0; i < kBatchSize; ++i)
    b.items[i] = {static_cast<std::uint32_t>(i), i % 640, -(i % 480), i * 0.25, i % 3 == 0};
  return b;
}

zunbench::Batch MakeBatchMessage() {
  zunbench::Batch b;
  for (int i = 0; i < kBatchSize; ++i) {
    // Uses the formulas of MakeBatch field by field, and a change to one must be made in the other
    // too.
    auto* s = b.add_items();
    s->set_id(static_cast<std::uint32_t>(i));
    s->set_x(i % 640);
    s->set_y(-(i % 480));
    s->set_weight(i * 0.25);
    s->set_active(i % 3 == 0);
  }
  return b;
}

// One serializer over a registry that knows the bench structures.
struct Zun {
  // The registry comes first because the serializer is constructed with a pointer to it. All four
  // descriptors are registered before any benchmark can use the object, the nested Point and Small
  // as well as the outer types.
  Zun() {
    services::MetaInfoRegistryImpl* r = nullptr;
    CreateObject(&locator, &r);
    registry = InterfacePtr<services::MetaInfoRegistryImpl>::Adopt(r);
    for (const SerializationDescriptor* d :
         {DescriptorOf<zunbench_types::Point>(), DescriptorOf<Settings>(),
          DescriptorOf<zunbench_types::Small>(), DescriptorOf<Batch>()})
      registry->RegisterMetaInfo(d);
    serialization::BinarySerializer* s = nullptr;
    CreateObject(&locator, &s, static_cast<IMetaInfoRegistry*>(registry.get()), 0u, false);
    serializer = InterfacePtr<serialization::BinarySerializer>::Adopt(s);
  }
  // Into `buffer` (grown once to the form's size).
  std::uint32_t Write(const void* object, const SerializationDescriptor* d,
                      std::vector<std::uint8_t>& buffer) {
    // The pointer and the size are locals passed by address, and the vector itself is not resized.
    // Callers therefore size it with SizeOf beforehand and go on with the returned size.
    std::uint8_t* data = buffer.data();
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    IBinarySerializer* plain = serializer.get();
    // Aborting on failure keeps a call that gave up early from being reported as a fast one.
    if (Failed(plain->Serialize(object, d, nullptr, &data, &size))) std::abort();
    return size;
  }
  void Read(const std::vector<std::uint8_t>& bytes, std::uint32_t size, void* object,
            const SerializationDescriptor* d) {
    // Ties the caller's object to its descriptor. The pointer is untyped, so the compiler cannot
    // notice when the two do not belong together.
    AnyObject target{object, d, nullptr};
    IBinarySerializer* plain = serializer.get();
    // The end comes from the written size rather than from the vector's, so any unused tail of the
    // buffer is not read.
    if (Failed(plain->Deserialize(bytes.data(), bytes.data() + size, &target, nullptr, 0)))
      std::abort();
  }
  // Called before the timed loops to size the buffers, so neither this pass nor the allocation
  // counts towards the write time.
  std::uint32_t SizeOf(const void* object, const SerializationDescriptor* d) {
    std::uint32_t size = 0, flags = 0;
    IBinarySerializerEx* ex = serializer.get();
    if (Failed(ex->GetSerializedSize({object, d}, &flags, &size, nullptr))) std::abort();
    return size;
  }

  // Members are destroyed in reverse order: the serializer goes first, then the registry it was
  // given, then the locator that both were created with.
  testing::TestLocator locator;
  InterfacePtr<services::MetaInfoRegistryImpl> registry;
  InterfacePtr<serialization::BinarySerializer> serializer;
};

Zun& TheZun() {
  // Created on first use, shared by the benchmarks and never deleted, so no teardown runs at
  // program exit.
  static Zun* zun = new Zun();
  return *zun;
}

// Takes the bytes and objects of a single iteration. The counter flags multiply the objects by the
// iterations, divide by the time and invert, giving seconds per object: 10,000 objects in 1 ms
// come out as 1e-7, shown as 100n.
void Report(benchmark::State& state, std::size_t bytes, int objects) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["ns_per_object"] = benchmark::Counter(
      objects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Zun_Settings_Serialize(benchmark::State& state) {
  Zun& zun = TheZun();
  const Settings settings = MakeSettings();
  const auto* d = DescriptorOf<Settings>();
  std::vector<std::uint8_t> buffer(zun.SizeOf(&settings, d));
  std::uint32_t size = 0;
  // The assignment keeps the last written size for Report, and DoNotOptimize stops the compiler
  // from dropping the call.
  for (auto _ : state) benchmark::DoNotOptimize(size = zun.Write(&settings, d, buffer));
  Report(state, size, 1);
}

void BM_Protobuf_Settings_Serialize(benchmark::State& state) {
  const zunbench::Settings message = MakeSettingsMessage();
  std::vector<std::uint8_t> buffer(message.ByteSizeLong());
  for (auto _ : state) {
    // SerializeToArray works out the message size again on each call, so that pass is part of the
    // timed work although the buffer was sized beforehand.
    if (!message.SerializeToArray(buffer.data(), static_cast<int>(buffer.size()))) std::abort();
    benchmark::ClobberMemory();
  }
  Report(state, buffer.size(), 1);
}

void BM_Zun_Settings_Deserialize(benchmark::State& state) {
  Zun& zun = TheZun();
  const Settings settings = MakeSettings();
  const auto* d = DescriptorOf<Settings>();
  std::vector<std::uint8_t> buffer(zun.SizeOf(&settings, d));
  const std::uint32_t size = zun.Write(&settings, d, buffer);
  // One object receives every read, so from the second iteration on it already holds the values
  // and the storage of the one before.
  Settings read{};
  for (auto _ : state) {
    zun.Read(buffer, size, &read, d);
    benchmark::ClobberMemory();
  }
  Report(state, size, 1);
}

void BM_Protobuf_Settings_Deserialize(benchmark::State& state) {
  const std::string bytes = MakeSettingsMessage().SerializeAsString();
  zunbench::Settings read;
  for (auto _ : state) {
    // ParseFromString clears the message first but lets it keep memory for reuse, so later
    // iterations allocate less than the first.
    if (!read.ParseFromString(bytes)) std::abort();
    benchmark::ClobberMemory();
  }
  Report(state, bytes.size(), 1);
}

void BM_Zun_Vector_Serialize(benchmark::State& state) {
  Zun& zun = TheZun();
  const Batch batch = MakeBatch();
  const auto* d = DescriptorOf<Batch>();
  std::vector<std::uint8_t> buffer(zun.SizeOf(&batch, d));
  std::uint32_t size = 0;
  for (auto _ : state) benchmark::DoNotOptimize(size = zun.Write(&batch, d, buffer));
  // Reported per item and not per batch, so the time is divided by 10,000, while the byte count
  // still covers the whole form.
  Report(state, size, kBatchSize);
}

void BM_Protobuf_Vector_Serialize(benchmark::State& state) {
  const zunbench::Batch message = MakeBatchMessage();
  std::vector<std::uint8_t> buffer(message.ByteSizeLong());
  for (auto _ : state) {
    if (!message.SerializeToArray(buffer.data(), static_cast<int>(buffer.size()))) std::abort();
    benchmark::ClobberMemory();
  }
  Report(state, buffer.size(), kBatchSize);
}

void BM_Zun_Vector_Deserialize(benchmark::State& state) {
  Zun& zun = TheZun();
  const Batch batch = MakeBatch();
  const auto* d = DescriptorOf<Batch>();
  std::vector<std::uint8_t> buffer(zun.SizeOf(&batch, d));
  // The form is produced once before the loop, so only the reading is timed.
  const std::uint32_t size = zun.Write(&batch, d, buffer);
  Batch read;
  for (auto _ : state) {
    zun.Read(buffer, size, &read, d);
    benchmark::ClobberMemory();
  }
  Report(state, size, kBatchSize);
}

void BM_Protobuf_Vector_Deserialize(benchmark::State& state) {
  const std::string bytes = MakeBatchMessage().SerializeAsString();
  zunbench::Batch read;
  for (auto _ : state) {
    if (!read.ParseFromString(bytes)) std::abort();
    benchmark::ClobberMemory();
  }
  Report(state, bytes.size(), kBatchSize);
}

}  // namespace

// Benchmarks run in the order of registration, so each serializer's result appears right beside
// its protobuf counterpart.
BENCHMARK(BM_Zun_Settings_Serialize);
BENCHMARK(BM_Protobuf_Settings_Serialize);
BENCHMARK(BM_Zun_Settings_Deserialize);
BENCHMARK(BM_Protobuf_Settings_Deserialize);
BENCHMARK(BM_Zun_Vector_Serialize);
BENCHMARK(BM_Protobuf_Vector_Serialize);
BENCHMARK(BM_Zun_Vector_Deserialize);
BENCHMARK(BM_Protobuf_Vector_Deserialize);
