// Writes the seed corpus of the binary fuzz target: valid serializations of
// the rich test structure, a schedule entry and the small boxes, each
// prefixed by the byte that selects its flag set.
//
//   make_binary_corpus DIR
#include <cstdio>
#include <string>

#include "fuzz/fuzz_setup.h"
#include "zun/serialization/schedule_types.h"

namespace {

using namespace zun;
using namespace zun::serialization::testing;

// Emit serializes one object under one flag set and writes it to a file named after the object and
// the index of that set. The rich objects go through all eight sets and the other two through set
// 0 only, which makes 18 seeds when nothing fails. One FuzzServices supplies the serializer and
// the allocator for objects and output alike.
int written = 0;

bool Emit(const std::string& dir, const char* name, fuzz::FuzzServices& s, const ObjectRef& object,
          std::size_t flag_index) {
  std::uint32_t flags = fuzz::kFlagSets[flag_index];
  ByteRange range{nullptr, nullptr};
  if (Failed(s.serializer->Serialize(object, &s.locator.allocator, &flags, &range, nullptr)))
    return false;
  // Stream output loses its first 12 bytes in the seed: a range of 112 bytes gives a file of 1 +
  // 100. The unsigned size below relies on the range holding at least those 12.
  const std::size_t skip = (flags & binary_flags::kStream) ? 12 : 0;
  const std::string path = dir + "/" + name + "-" + std::to_string(flag_index);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const unsigned char selector = static_cast<unsigned char>(flag_index);
  std::fwrite(&selector, 1, 1, f);
  std::fwrite(range.begin + skip, 1, static_cast<std::size_t>(range.end - range.begin) - skip, f);
  std::fclose(f);
  // The allocator gets the start of the range, not the skipped position.
  s.locator.allocator.Free(range.begin);
  ++written;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // Declared before the objects so that it outlives them, as their shapes are created with its
  // allocator.
  fuzz::FuzzServices s;
  Rich rich;
  rich.version = 3;
  rich.name = "seed";
  rich.flag = true;
  rich.i8 = -2;
  rich.u16 = 515;
  rich.i64 = -99999;
  rich.u64 = 1ull << 40;
  rich.ratio = 1.5;
  // The four characters take one, two, three and four bytes in UTF-8, and the last is a surrogate
  // pair in UTF-16.
  rich.title = wstring_t(u"s\u00e9\u20ac\U0001F600");
  rich.origin = {1, -1};
  rich.path = {{1, 2}, {3, 4}};
  rich.numbers = {1, 300, 70000};
  rich.blob = {1, 2, 3};
  rich.limit = {9, true};
  rich.comment.emplace(u"c");
  rich.extra = Variant::Of<variant_tags::kUInt64>(77);
  rich.shape.Create<Circle>(DescriptorOf<Circle>(), &s.locator.allocator)->radius = 4;
  rich.shapes.resize(2);
  rich.shapes[0].Create<Shape>(DescriptorOf<Shape>(), &s.locator.allocator)->color = 2;
  Rich empty;
  ScheduleEntry entry;
  entry.schedule.schedule
      .Create<WeeklySchedule>(DescriptorOf<WeeklySchedule>(), &s.locator.allocator)
      ->weekDays = 3;
  bool ok = true;
  for (std::size_t i = 0; i < fuzz::kFlagSetCount; ++i) {
    // With &= a failed seed does not stop the later ones, but the exit code becomes 1.
    ok &= Emit(dir, "rich", s, {&rich, DescriptorOf<Rich>()}, i);
    ok &= Emit(dir, "empty", s, {&empty, DescriptorOf<Rich>()}, i);
  }
  ok &= Emit(dir, "schedule", s, {&entry, DescriptorOf<ScheduleEntry>()}, 0);
  const U32Box box{300};
  ok &= Emit(dir, "u32", s, {&box, DescriptorOf<U32Box>()}, 0);
  std::printf("%d seeds written to %s\n", written, dir.c_str());
  return ok ? 0 : 1;
}
