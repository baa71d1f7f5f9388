// The codecs compiled for described types against the descriptor walker: for
// random structures of every shape, both serializers write the same bytes
// with the same results and errors, and read the same bytes (whole, cut,
// damaged) into the same objects with the same results and errors.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "serialization/source/binary_serializer.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/describe.h"
#include "zun/serialization/value_types.h"

namespace zun::serialization::codec_testing {

// Random structures are filled from a fixed seed and handed to two serializers that share one
// registry, one with compiled codecs switched on and one with them off. Compare drives the main
// loop: it writes an object with both, sizes and counts it, then reads the bytes back whole, cut
// and damaged. Each call is reduced to an Outcome, and a test passes when the two Outcomes are
// equal, failures included. An object that was read is judged by the bytes the walker writes for
// it, so a wrong field shows up as a byte difference. A separate test holds the in-place VLQ
// decoders to DecodeVlq.
enum class Mode : std::uint16_t { kNone = 0, kFast = 7, kSafe = 0x1234 };

// Fixed rows only: one run.
struct Leaf {
  std::uint32_t a = 0;
  std::int32_t b = 0;
  bool c = false;
};
// The id goes in front of a top-level object as a VLQ. 0x3c000001 needs 30 bits, so it takes five
// bytes. The ids here have to differ, because SetUp registers all the types in one registry.
ZUN_DECLARE_SERIALIZABLE(Leaf, 0x3c000001)

struct Texts {
  string_t narrow;
  wstring_t wide;
  ByteVector bytes;
  // A fixed array of bytes with no count of its own in the object, unlike the ByteVector above it.
  std::uint8_t key[6] = {};
};
ZUN_DECLARE_SERIALIZABLE(Texts, 0x3c000002)

struct Base {
  std::uint64_t base_value = 0;
  string_t base_name;
};
ZUN_DECLARE_SERIALIZABLE(Base, 0x3c000003)

// A polymorphic family for object fields.
struct Figure {
  virtual ~Figure() = default;
  std::uint32_t color = 0;
};
ZUN_DECLARE_SERIALIZABLE(Figure, 0x3c000004)
struct Round : Figure {
  Leaf center;
  double radius = 0;
};
ZUN_DECLARE_SERIALIZABLE(Round, 0x3c000005)

struct Empty {};
// Has no rows, so as a vector element it adds no bytes of its own. Mixed::empties uses it for that
// edge case.
ZUN_DECLARE_SERIALIZABLE(Empty, 0x3c000006)

// Every shape, fixed rows between the others.
struct Mixed : Base {
  std::int8_t i8 = 0;
  std::uint8_t u8 = 0;
  std::int16_t i16 = 0;
  std::uint16_t u16 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  double ratio = 0;
  bool flag = false;
  // Stored with the enum's 16-bit underlying type. Fill picks one of the three named values.
  Mode mode = Mode::kNone;
  std::uint64_t when = 0;  // a date and time
  char16_t unit = 0;
  std::uint32_t skipped = 0;
  // A 32-bit field described as kBool32. Fill gives it zero half of the time and otherwise an
  // arbitrary draw, so values other than 0 and 1 reach both serializers too.
  std::uint32_t as_bool = 0;
  Leaf leaf;
  Texts text;
  std::vector<Leaf> leaves;
  std::vector<std::uint32_t> numbers;
  std::vector<wstring_t> names;
  std::vector<double> ratios;
  std::array<std::uint16_t, 3> triple{};
  std::int32_t pair[2] = {};
  // The value and its enabled flag are filled independently, so a disabled field can still hold a
  // nonzero value.
  enabled_t<std::uint32_t> limit;
  enabled_t<Leaf> spare;
  initialized_t<string_t> note;
  Variant extra;
  // The row names Figure as the field's type, while Fill stores a Round in it, so the derived type
  // has to be carried by the data.
  AnyObjectPtr figure;
  std::vector<AnyObjectPtr> figures;
  ipv4_t address;
  std::vector<ipv4_t> addresses;
  std::vector<Texts> texts;
  Leaf* pointer = nullptr;  // at `pointee`
  // Has no row of its own; it is reached through `pointer` only. An object that Read lets the
  // serializer create does not get its pointer set by Fill.
  Leaf pointee;
  ByteRange window{};
  std::vector<Empty> empties;
  // Storage behind `window`, also without a row. The range points into the same object, so a
  // filled Mixed must stay where it is.
  std::uint8_t window_room[8] = {};
};
ZUN_DECLARE_SERIALIZABLE(Mixed, 0x3c000007)

// A chain of objects with fixed rows around the link.
struct Link {
  std::uint32_t index = 0;
  // Typed as Link in its row. An empty pointer ends the chain.
  AnyObjectPtr next;
  Leaf leaf;
};
ZUN_DECLARE_SERIALIZABLE(Link, 0x3c000008)

// The settings shape of the benchmark: long runs of fixed rows, texts, a
// nested structure and containers.
struct Settings {
  std::uint32_t u1 = 0, u2 = 0, u3 = 0, u4 = 0;
  std::int32_t i1 = 0, i2 = 0;
  std::uint64_t l1 = 0;
  bool b1 = false;
  double d1 = 0;
  string_t s1;
  wstring_t w1;
  Leaf origin;
  std::vector<std::uint32_t> numbers;
  ByteVector blob;
};
ZUN_DECLARE_SERIALIZABLE(Settings, 0x3c000009)

ZUN_DEFINE_SERIALIZABLE(Leaf, ZUN_FIELD(Leaf, a), ZUN_FIELD(Leaf, b), ZUN_FIELD(Leaf, c))
ZUN_DEFINE_SERIALIZABLE(Texts, ZUN_FIELD(Texts, narrow), ZUN_FIELD(Texts, wide),
                        ZUN_FIELD(Texts, bytes), ZUN_FIELD(Texts, key))
ZUN_DEFINE_SERIALIZABLE(Base, ZUN_FIELD(Base, base_value), ZUN_FIELD(Base, base_name))
ZUN_DEFINE_SERIALIZABLE(Figure, ZUN_FIELD(Figure, color))
ZUN_DEFINE_SERIALIZABLE(Round, ZUN_BASE(Round, Figure), ZUN_FIELD(Round, center),
                        ZUN_FIELD(Round, radius))
ZUN_DEFINE_SERIALIZABLE(Empty)
ZUN_DEFINE_SERIALIZABLE(
    Mixed, ZUN_BASE(Mixed, Base), ZUN_FIELD(Mixed, i8), ZUN_FIELD(Mixed, u8), ZUN_FIELD(Mixed, i16),
    ZUN_FIELD(Mixed, u16), ZUN_FIELD(Mixed, i32), ZUN_FIELD(Mixed, u32), ZUN_FIELD(Mixed, i64),
    ZUN_FIELD(Mixed, u64), ZUN_FIELD(Mixed, ratio), ZUN_FIELD(Mixed, flag), ZUN_FIELD(Mixed, mode),
    ZUN_FIELD_AS(Mixed, when, type_codes::kDateTime), ZUN_FIELD(Mixed, unit),
    ZUN_FIELD_AS(Mixed, skipped, type_codes::kSkip), ZUN_FIELD_AS(Mixed, as_bool, type_codes::kBool32),
    ZUN_FIELD(Mixed, leaf), ZUN_FIELD(Mixed, text), ZUN_FIELD(Mixed, leaves),
    ZUN_FIELD(Mixed, numbers), ZUN_FIELD(Mixed, names), ZUN_FIELD(Mixed, ratios),
    ZUN_FIELD(Mixed, triple), ZUN_FIELD(Mixed, pair), ZUN_FIELD(Mixed, limit),
    ZUN_FIELD(Mixed, spare), ZUN_FIELD(Mixed, note), ZUN_FIELD(Mixed, extra),
    ZUN_FIELD_OBJECT(Mixed, figure, Figure), ZUN_FIELD(Mixed, figures), ZUN_FIELD(Mixed, address),
    ZUN_FIELD(Mixed, addresses), ZUN_FIELD(Mixed, texts), ZUN_FIELD(Mixed, pointer),
    ZUN_FIELD(Mixed, window), ZUN_FIELD(Mixed, empties))
ZUN_DEFINE_SERIALIZABLE(Link, ZUN_FIELD(Link, index), ZUN_FIELD_OBJECT(Link, next, Link),
                        ZUN_FIELD(Link, leaf))
ZUN_DEFINE_SERIALIZABLE(Settings, ZUN_FIELD(Settings, u1), ZUN_FIELD(Settings, u2),
                        ZUN_FIELD(Settings, u3), ZUN_FIELD(Settings, u4), ZUN_FIELD(Settings, i1),
                        ZUN_FIELD(Settings, i2), ZUN_FIELD(Settings, l1), ZUN_FIELD(Settings, b1),
                        ZUN_FIELD(Settings, d1), ZUN_FIELD(Settings, s1), ZUN_FIELD(Settings, w1),
                        ZUN_FIELD(Settings, origin), ZUN_FIELD(Settings, numbers),
                        ZUN_FIELD(Settings, blob))

namespace {

using namespace binary_flags;
using Bytes = std::vector<std::uint8_t>;

// Values near the VLQ length boundaries and the sign, as often as others.
class Random {
 public:
  // The same seed gives the same sequence of draws, which Compare relies on to build two equal
  // objects.
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  std::uint64_t Bits(unsigned max_bits) {
    // The length is drawn first, from 0 to max_bits inclusive, so short values come up as often as
    // long ones. Drawing the value directly would make almost all of them full length.
    const unsigned bits = Below(max_bits + 1);
    // A shift by 64 is undefined, so the full width takes the engine's output unmasked.
    std::uint64_t v = bits == 64 ? engine_() : engine_() & ((std::uint64_t{1} << bits) - 1);
    switch (Below(4)) {
      case 0:
        // With 8 bits this is 128, the first value that needs two VLQ bytes. Zero bits have no top
        // bit to set, so the answer is 0.
        return bits ? (std::uint64_t{1} << (bits - 1)) : 0;  // the lowest of its length
      case 1:
        // With 7 bits this is 127, the last value that fits one VLQ byte. Zero bits give 0 here as
        // well.
        return bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;  // the highest
      default:
        return v;
    }
  }
  // An integer of type T, by Bits.
  template <class T>
  T Draw() {
    // For a signed T the full width matters: the lowest 32-bit pattern becomes the minimum of
    // int32_t, and the highest becomes -1.
    return static_cast<T>(Bits(8 * sizeof(T)));
  }
  // n must not be zero, as it is the divisor. Callers add one to a size or check for emptiness
  // first. The result is below n, never n itself.
  unsigned Below(unsigned n) { return static_cast<unsigned>(engine_() % n); }
  bool Chance(unsigned percent) { return Below(100) < percent; }
  string_t Narrow() {
    string_t s;
    // One string in five is empty outright. The rest are mostly shorter than 12, and about a tenth
    // are drawn from lengths up to 299, which need a two-byte count from 128 on.
    const unsigned n = Chance(20) ? 0 : Below(Chance(10) ? 300 : 12);
    for (unsigned i = 0; i < n; ++i) {
      // One character in ten is a zero, so a string that is cut at its first zero instead of by
      // its length does not match.
      const char c = static_cast<char>(Chance(10) ? 0 : 'a' + Below(26));
      s.append(&c, 1);
    }
    return s;
  }
  wstring_t Wide() {
    wstring_t s;
    const unsigned n = Chance(20) ? 0 : Below(Chance(10) ? 200 : 10);
    for (unsigned i = 0; i < n; ++i) {
      // The units sit on both sides of the VLQ steps: 0x7F takes one byte and 0x80 two, 0x3FFF two
      // and 0x4000 three. 0xD83D is half of a surrogate pair on its own, so units must pass
      // through without being checked as text.
      const char16_t units[] = {u'a', 0x7F, 0x80, 0xE9, 0x3FFF, 0x4000, 0x20AC, 0xD83D, 0xFFFF, 0};
      const char16_t c = units[Below(sizeof units / sizeof units[0])];
      s.append(&c, 1);
    }
    return s;
  }
  ByteVector Blob() {
    ByteVector b(Chance(20) ? 0 : Below(20));
    for (auto& x : b) x = static_cast<std::uint8_t>(engine_());
    return b;
  }

 private:
  std::mt19937_64 engine_;
};

void Fill(Random& random, Leaf& leaf) {
  leaf.a = random.Draw<std::uint32_t>();
  leaf.b = random.Draw<std::int32_t>();
  leaf.c = random.Chance(50);
}

void Fill(Random& random, Texts& text) {
  text.narrow = random.Narrow();
  text.wide = random.Wide();
  text.bytes = random.Blob();
  for (auto& k : text.key) k = random.Draw<std::uint8_t>();
}

// The objects inside `m` come from `allocator`, and `m` ends up pointing into itself through
// `pointer` and `window`. It must not be copied or moved afterwards.
void Fill(Random& random, Mixed& m, IAllocator* allocator) {
  m.base_value = random.Draw<std::uint64_t>();
  m.base_name = random.Narrow();
  m.i8 = random.Draw<std::int8_t>();
  m.u8 = random.Draw<std::uint8_t>();
  m.i16 = random.Draw<std::int16_t>();
  m.u16 = random.Draw<std::uint16_t>();
  m.i32 = random.Draw<std::int32_t>();
  m.u32 = random.Draw<std::uint32_t>();
  m.i64 = random.Draw<std::int64_t>();
  m.u64 = random.Draw<std::uint64_t>();
  m.ratio = random.Chance(20) ? 0.0 : static_cast<double>(random.Bits(40)) / 7.0;
  m.flag = random.Chance(50);
  const Mode modes[] = {Mode::kNone, Mode::kFast, Mode::kSafe};
  m.mode = modes[random.Below(3)];
  m.when = random.Draw<std::uint64_t>();
  m.unit = random.Draw<char16_t>();
  m.skipped = random.Draw<std::uint32_t>();
  m.as_bool = random.Chance(50) ? 0 : random.Draw<std::uint32_t>();
  Fill(random, m.leaf);
  Fill(random, m.text);
  // Usually 0 to 4 elements, and in a tenth of the cases up to 199, which makes the container long
  // enough for a two-byte count.
  m.leaves.resize(random.Below(random.Chance(10) ? 200 : 5));
  for (auto& leaf : m.leaves) Fill(random, leaf);
  m.numbers.resize(random.Below(random.Chance(10) ? 300 : 6));
  for (auto& n : m.numbers) n = random.Draw<std::uint32_t>();
  m.names.resize(random.Below(4));
  for (auto& n : m.names) n = random.Wide();
  m.ratios.resize(random.Below(4));
  for (auto& r : m.ratios) r = static_cast<double>(random.Bits(20)) / 3.0;
  for (auto& t : m.triple) t = random.Draw<std::uint16_t>();
  for (auto& p : m.pair) p = random.Draw<std::int32_t>();
  m.limit.value = random.Draw<std::uint32_t>();
  m.limit.enabled = random.Chance(50);
  Fill(random, m.spare.value);
  m.spare.enabled = random.Chance(50);
  if (random.Chance(50)) m.note.emplace(random.Narrow());
  // Cases 3 and 4 both fall to the default, so two variants in five stay empty.
  switch (random.Below(5)) {
    case 0:
      m.extra = Variant::Of<variant_tags::kUInt32>(random.Draw<std::uint32_t>());
      break;
    case 1:
      m.extra = Variant::Of<variant_tags::kWideString>(random.Wide());
      break;
    case 2:
      m.extra = Variant::Of<variant_tags::kDouble>(0.5);
      break;
    default:
      break;  // empty
  }
  if (random.Chance(60)) {
    // The object is created as a Round with Round's descriptor, and the fields of its Figure base
    // are filled through the same pointer.
    Round* round = m.figure.Create<Round>(DescriptorOf<Round>(), allocator);
    round->color = random.Draw<std::uint32_t>();
    Fill(random, round->center);
    round->radius = static_cast<double>(random.Bits(10));
  }
  m.figures.resize(random.Below(3));
  for (auto& f : m.figures) {
    // About three in ten elements keep a null object, so absent entries occur between present
    // ones.
    if (random.Chance(70)) f.Create<Figure>(DescriptorOf<Figure>(), allocator)->color = 3;
  }
  m.address.address = random.Draw<std::uint32_t>();
  m.addresses.resize(random.Below(3));
  for (auto& a : m.addresses) a.address = random.Draw<std::uint32_t>();
  m.texts.resize(random.Below(4));
  for (auto& t : m.texts) Fill(random, t);
  Fill(random, m.pointee);
  m.pointer = &m.pointee;
  for (auto& b : m.window_room) b = random.Draw<std::uint8_t>();
  // Below(9) gives 0 to 8, so the range runs from empty to the whole of window_room.
  m.window = ByteRange{m.window_room, m.window_room + random.Below(sizeof m.window_room + 1)};
  // Kept empty in most objects. A vector of elements that take no bytes is refused when written
  // without prefixes, and Compare skips the reads after a failed write.
  m.empties.resize(random.Chance(80) ? 0 : random.Below(3));
}

void Fill(Random& random, Link& link, IAllocator* allocator) {
  Link* at = &link;
  // The number of links behind the head: 0 to 3, or 70 in a tenth of the chains, to get deep
  // nesting.
  const unsigned length = random.Chance(10) ? 70 : random.Below(4);
  for (unsigned i = 0;; ++i) {
    at->index = i;
    Fill(random, at->leaf);
    // The check stands between filling and creating, so the last link is filled and its `next`
    // stays null. A length of 0 leaves the head alone.
    if (i == length) break;
    at = at->next.Create<Link>(DescriptorOf<Link>(), allocator);
  }
}

void Fill(Random& random, Settings& s) {
  s.u1 = random.Draw<std::uint32_t>();
  s.u2 = random.Draw<std::uint32_t>();
  s.u3 = random.Draw<std::uint32_t>();
  s.u4 = random.Draw<std::uint32_t>();
  s.i1 = random.Draw<std::int32_t>();
  s.i2 = random.Draw<std::int32_t>();
  s.l1 = random.Draw<std::uint64_t>();
  s.b1 = random.Chance(50);
  s.d1 = static_cast<double>(random.Bits(30)) / 3.0;
  s.s1 = random.Narrow();
  s.w1 = random.Wide();
  Fill(random, s.origin);
  s.numbers.resize(random.Below(8));
  for (auto& n : s.numbers) n = random.Draw<std::uint32_t>();
  s.blob = random.Blob();
}

// What a failed call hands back, link by link.
struct ErrorLink {
  result_t result;
  std::uint32_t offset;
  std::uint32_t structure;
  // A copy of the name, so that it can still be compared after the error record is released.
  std::string field;
  std::uint32_t context;
  friend bool operator==(const ErrorLink&, const ErrorLink&) = default;
};

// Takes over the caller's reference to `error` and releases the whole chain as it walks it. A null
// error gives an empty list, which is what a successful call compares with.
std::vector<ErrorLink> Chain(ISerializerError* error) {
  std::vector<ErrorLink> links;
  if (!error) return links;
  void* p = nullptr;
  EXPECT_EQ(error->QueryInterface(ISerializerErrorInfo::kIid, &p), results::kOk);
  auto* info = static_cast<ISerializerErrorInfo*>(p);
  // The query above took a reference of its own, so the chain stays alive through `info`.
  error->Release();
  while (info) {
    ErrorLink link{};
    SerializerErrorInfo details;
    info->GetStopOffset(&link.offset);
    info->GetInfo(&details);
    ISerializerError* as_error = nullptr;
    // The result code is on the other interface of the same record. This reference is given back
    // as soon as the code has been read.
    info->QueryInterface(ISerializerError::kIid, reinterpret_cast<void**>(&as_error));
    as_error->GetResult(&link.result);
    as_error->Release();
    link.structure = details.descriptor.id;
    // A failure outside any field has no name, and a std::string cannot be built from a null
    // pointer.
    link.field = details.field.name ? details.field.name : "(none)";
    link.context = details.context;
    links.push_back(link);
    ISerializerErrorInfo* next = nullptr;
    // The next link is fetched before this one is released, since releasing first could destroy
    // the record that holds it.
    info->GetNext(&next);
    info->Release();
    info = next;
  }
  return links;
}

// The outcome of one call, all of which both serializers must agree on.
struct Outcome {
  // The helpers fill only the members their call produces. The others keep their defaults and so
  // compare equal on both sides.
  result_t result = 0;
  Bytes bytes;   // written, or the object read as the walker writes it
  Bytes caller;  // the caller's buffer after a write
  std::uint32_t size = 0;
  std::uint32_t flags = 0;
  std::vector<ErrorLink> errors;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Lets the test library print a mismatch readably. Bytes are shown by their number and not by
// content.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "result " << std::hex << o.result << std::dec << ", " << o.bytes.size() << " bytes, size "
     << o.size << ", flags " << o.flags << ", errors:";
  for (const auto& e : o.errors)
    os << " [" << std::hex << e.result << std::dec << " @" << e.offset << " " << e.structure << "."
       << e.field << " #" << e.context << "]";
  return os;
}

class BinaryCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services::MetaInfoRegistryImpl* registry = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &registry), results::kOk);
    registry_ = InterfacePtr<services::MetaInfoRegistryImpl>::Adopt(registry);
    // The types nested inside others are registered as well, because objects are created by the id
    // found in the data.
    for (const SerializationDescriptor* d :
         {DescriptorOf<Leaf>(), DescriptorOf<Texts>(), DescriptorOf<Base>(), DescriptorOf<Figure>(),
          DescriptorOf<Round>(), DescriptorOf<Empty>(), DescriptorOf<Mixed>(), DescriptorOf<Link>(),
          DescriptorOf<Settings>()})
      ASSERT_EQ(registry_->RegisterMetaInfo(d), results::kOk);
    // Both serializers get the same arguments and the same registry. The switch for compiled
    // codecs is the one difference between them.
    for (bool compiled : {true, false}) {
      BinarySerializer* s = nullptr;
      ASSERT_EQ(CreateObject(&locator_, &s, static_cast<IMetaInfoRegistry*>(registry_.get()), 0u,
                             false),
                results::kOk);
      s->UseCompiledCodecs(compiled);
      (compiled ? codec_ : walker_) = InterfacePtr<BinarySerializer>::Adopt(s);
    }
  }
  void TearDown() override {
    // The fixture's own references go first, the serializers before the registry they were given.
    // Only then can the counts below show what a test or a serializer left behind.
    codec_.reset();
    walker_.reset();
    registry_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  // Into a buffer of `capacity` bytes (with the allocator when `grow`).
  Outcome Write(BinarySerializer* s, const void* object, const SerializationDescriptor* d,
                std::uint32_t flags, std::uint32_t capacity, bool grow) {
    Outcome o;
    // The extra byte keeps data() valid for a capacity of 0 and lies just past the range. A write
    // beyond the end changes its 0xA5, and the comparison of `caller` sees it.
    Bytes buffer(capacity + 1, 0xA5);
    // A capacity of 0 is passed as a null range, so with `grow` the output has to come from the
    // allocator.
    ByteRange range{capacity ? buffer.data() : nullptr, capacity ? buffer.data() + capacity : nullptr};
    ISerializerError* error = nullptr;
    std::uint32_t f = flags;
    IBinarySerializerEx* ex = s;
    o.result = ex->Serialize({object, d}, grow ? &locator_.allocator : nullptr, &f, &range, &error);
    if (Succeeded(o.result)) {
      o.bytes.assign(range.begin, range.end);
      // Output that does not start at the caller's buffer was allocated and belongs to the caller.
      // The test must run before `buffer` is moved away below.
      if (range.begin != buffer.data()) locator_.allocator.Free(range.begin);
    }
    // All of the caller's buffer, written or not.
    o.caller = std::move(buffer);
    o.errors = Chain(error);
    return o;
  }

  // Through the plain interface into a caller buffer, counting past its end.
  Outcome Count(BinarySerializer* s, const void* object, const SerializationDescriptor* d,
                std::uint32_t flags, std::uint32_t capacity) {
    Outcome o;
    Bytes buffer(capacity + 1, 0xA5);
    std::uint8_t* data = buffer.data();
    // The size goes in as the capacity and comes back as the count, which may be larger than the
    // buffer.
    o.size = capacity;
    IBinarySerializer* plain = s;
    o.result = plain->Serialize({object, d}, nullptr, &data, &o.size, flags | kCountOnly);
    o.caller = std::move(buffer);
    return o;
  }

  Outcome Size(BinarySerializer* s, const void* object, const SerializationDescriptor* d,
               std::uint32_t flags) {
    Outcome o;
    ISerializerError* error = nullptr;
    IBinarySerializerEx* ex = s;
    // The address is that of the by-value parameter, so a change to the flags stays inside this
    // helper.
    o.result = ex->GetSerializedSize({object, d}, &flags, &o.size, &error);
    o.errors = Chain(error);
    return o;
  }

  // Reads `bytes` into `object` (a fresh one of `d` when null), then
  // describes the object by the walker's bytes for it.
  Outcome Read(BinarySerializer* s, const Bytes& bytes, void* object,
               const SerializationDescriptor* d, std::uint32_t flags) {
    Outcome o;
    AnyObject target{object, d, nullptr};
    ConstByteRange range{bytes.data(), bytes.data() + bytes.size()};
    ISerializerError* error = nullptr;
    o.flags = flags;
    IBinarySerializerEx* ex = s;
    o.result = ex->Deserialize(&target, &o.flags, &range, &error);
    // The length of the range as the call leaves it, so both serializers must leave it equally
    // long.
    o.size = static_cast<std::uint32_t>(range.end - range.begin);
    o.errors = Chain(error);
    // Checked without looking at the result, so what a failed read left in the object is compared
    // as well.
    if (target.object) {
      ByteRange out{nullptr, nullptr};
      std::uint32_t f = 0;
      IBinarySerializerEx* walker = walker_.get();
      // A created object read from data that ended early has no pointee: the
      // description is then the walker's answer.
      const result_t described = walker->Serialize({target.object, target.descriptor},
                                                   &locator_.allocator, &f, &out, nullptr);
      if (Succeeded(described)) {
        o.bytes.assign(out.begin, out.end);
        locator_.allocator.Free(out.begin);
      } else {
        // The result code itself stands in for the bytes, so two objects that cannot be described
        // must fail with the same code.
        o.bytes.assign(reinterpret_cast<const std::uint8_t*>(&described),
                       reinterpret_cast<const std::uint8_t*>(&described) + sizeof described);
      }
      // Only an object the call created is released here; one passed in belongs to the caller.
      if (!object) ReleaseObject(target);
    }
    return o;
  }

  // Both ways, for objects as `make` fills them, under every flag set.
  template <class T, class Make>
  void Compare(Make make, Random& random, int objects) {
    const std::uint32_t flag_sets[] = {0,
                                       kNoPrefixes,
                                       kNoHeader,
                                       kAbsoluteOffsets,
                                       kStream,
                                       kStream | kAbsoluteOffsets,
                                       kNoPrefixes | kNoHeader};
    const SerializationDescriptor* d = DescriptorOf<T>();
    for (int n = 0; n < objects; ++n) {
      T object;
      make(object, random);
      for (std::uint32_t flags : flag_sets) {
        SCOPED_TRACE("object " + std::to_string(n) + ", flags " + std::to_string(flags));
        // The walker's growing write is the reference: its bytes give the sizes tried below and
        // the input for the reads.
        const Outcome written = Write(walker_.get(), &object, d, flags, 0, true);
        ASSERT_EQ(Write(codec_.get(), &object, d, flags, 0, true), written);
        ASSERT_EQ(Size(codec_.get(), &object, d, flags), Size(walker_.get(), &object, d, flags));
        // Caller buffers that are too small, exact, and larger.
        const std::uint32_t full = static_cast<std::uint32_t>(written.bytes.size());
        // If the reference write failed, `full` is 0 and the capacities become 0, 0, 0 and 5, so
        // failing writes are compared with small buffers too.
        for (std::uint32_t capacity :
             {random.Below(full + 1), random.Below(full + 1), full, full + 5}) {
          ASSERT_EQ(Write(codec_.get(), &object, d, flags, capacity, false),
                    Write(walker_.get(), &object, d, flags, capacity, false))
              << "capacity " << capacity;
          ASSERT_EQ(Count(codec_.get(), &object, d, flags, capacity),
                    Count(walker_.get(), &object, d, flags, capacity))
              << "capacity " << capacity;
        }
        if (Failed(written.result)) continue;
        // What was written, cut and damaged, into objects like the one written
        // and into fresh ones.
        for (int damage = 0; damage < 6; ++damage) {
          Bytes bytes = written.bytes;
          // Below(size) is smaller than size, so at least one byte is cut off, and possibly all of
          // them.
          if (damage == 1 && !bytes.empty()) bytes.resize(random.Below(bytes.size()));
          // Damage 2 to 5 overwrites 1 to 4 bytes. Damage 0 and 1 skip this loop. A draw can
          // repeat a position or the old value, so fewer bytes may really change.
          for (int k = 0; damage >= 2 && k < damage - 1 && !bytes.empty(); ++k)
            bytes[random.Below(bytes.size())] = random.Draw<std::uint8_t>();
          // Half of the reads use flags 0 whatever form was written, so bytes read under the wrong
          // flags must also give equal outcomes.
          const std::uint32_t read_flags = random.Chance(50) ? 0 : flags;
          T into_codec, into_walker;
          // Two generators with one seed give both targets equal contents. Fields that a short or
          // failed read leaves alone then match, and a difference can only come from reading.
          // Object 2 with damage 3 uses seed 65 in both.
          Random same(static_cast<std::uint32_t>(n * 31 + damage));
          Random same_again(static_cast<std::uint32_t>(n * 31 + damage));
          make(into_codec, same);
          make(into_walker, same_again);
          ASSERT_EQ(Read(codec_.get(), bytes, &into_codec, d, read_flags),
                    Read(walker_.get(), bytes, &into_walker, d, read_flags))
              << "damage " << damage;
          ASSERT_EQ(Read(codec_.get(), bytes, nullptr, d, read_flags),
                    Read(walker_.get(), bytes, nullptr, d, read_flags))
              << "damage " << damage;
        }
      }
    }
  }

  zun::testing::TestLocator locator_;
  InterfacePtr<services::MetaInfoRegistryImpl> registry_;
  InterfacePtr<BinarySerializer> codec_;
  InterfacePtr<BinarySerializer> walker_;
};

TEST_F(BinaryCodecTest, EveryShapeMatchesTheWalker) {
  Random random(0x5eed);
  IAllocator* allocator = &locator_.allocator;
  // Objects are built with the fixture's allocator, so TearDown's count of live blocks covers them
  // too.
  Compare<Mixed>([&](Mixed& m, Random& r) { Fill(r, m, allocator); }, random, 120);
}

TEST_F(BinaryCodecTest, ChainsOfObjectsMatchTheWalkerToTheirDepthLimit) {
  Random random(0xc4a1);
  IAllocator* allocator = &locator_.allocator;
  Compare<Link>([&](Link& l, Random& r) { Fill(r, l, allocator); }, random, 60);
}

TEST_F(BinaryCodecTest, SettingsMatchTheWalker) {
  Random random(0x5e77);
  Compare<Settings>([&](Settings& s, Random& r) { Fill(r, s); }, random, 300);
}

TEST_F(BinaryCodecTest, AFailingAllocatorFailsBothAlike) {
  Random random(0xa110c);
  Mixed object;
  Fill(random, object, &locator_.allocator);
  // Set after Fill, which creates objects from this same allocator. With capacity 0 there is no
  // caller buffer to fall back on.
  locator_.allocator.set_fail(true);
  const Outcome walked = Write(walker_.get(), &object, DescriptorOf<Mixed>(), 0, 0, true);
  const Outcome compiled = Write(codec_.get(), &object, DescriptorOf<Mixed>(), 0, 0, true);
  locator_.allocator.set_fail(false);
  // Pins the code itself, since equality alone would also hold if both writes had succeeded.
  EXPECT_EQ(walked.result, results::kOutOfMemory);
  EXPECT_EQ(compiled, walked);
}

// The byte level the codecs write and read in place.
TEST(VlqTest, InPlaceFormsAreTheByteByByteOnes) {
  Random random(0x7e1);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t value = random.Bits(64);
    std::uint8_t bytes[kMaxVlq64] = {};
    const std::size_t n = EncodeVlq(value, bytes);
    ASSERT_EQ(n, VlqLength(value));
    // Base-128, the most significant group first.
    std::uint64_t back = 0;
    for (std::size_t k = 0; k < n; ++k) {
      // The top bit is set on all bytes but the last. 300 is 82 2C: the first byte continues, and
      // 2 * 128 + 44 gives the value back.
      ASSERT_EQ((bytes[k] & 0x80) != 0, k + 1 < n) << value;
      back = (back << 7) | (bytes[k] & 0x7F);
    }
    ASSERT_EQ(back, value);
    ASSERT_TRUE(n == 1 || bytes[0] != 0x80) << "no leading zero group";
  }
  // Any bytes: the in-place decoders find what DecodeVlq finds.
  for (int i = 0; i < 20000; ++i) {
    std::uint8_t bytes[kMaxVlq64];
    // At least seven bytes in ten carry the continuation bit, so long and overlong sequences are
    // common. The array has the full kMaxVlq64 bytes because the in-place decoder is given no
    // length.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random.Chance(70) ? 0x80 | random.Bits(7) : random.Bits(8));
    std::uint64_t a = 0, b = 0;
    std::size_t pos = 0;
    // Five groups hold 35 bits, so the length alone does not keep a value within 32 bits. The
    // limit is what refuses 2^32, written 90 80 80 80 00.
    const result_t r32 = DecodeVlq(bytes, &pos, sizeof bytes, kMaxVlq32, 0xFFFFFFFFu, &a);
    const std::size_t n32 = DecodeVlqInPlace<kMaxVlq32, 0xFFFFFFFFu>(bytes, &b);
    // The in-place decoder reports a refusal as a length of 0, which no valid value has. The
    // outputs are compared only after a success.
    ASSERT_EQ(Succeeded(r32) ? pos : 0, n32);
    if (n32) {
      ASSERT_EQ(a, b);
    }
    // DecodeVlq starts at `pos` and moves it, so it has to go back to the start for the second
    // width.
    pos = 0;
    const result_t r64 = DecodeVlq(bytes, &pos, sizeof bytes, kMaxVlq64, ~std::uint64_t{0}, &a);
    const std::size_t n64 = DecodeVlqInPlace<kMaxVlq64, ~std::uint64_t{0}>(bytes, &b);
    ASSERT_EQ(Succeeded(r64) ? pos : 0, n64);
    if (n64) {
      ASSERT_EQ(a, b);
    }
  }
}

}  // namespace
}  // namespace zun::serialization::codec_testing
