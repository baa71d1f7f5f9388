#include "data_storage/storage_serializer/tests/settings_types.h"

#include "zun/data_storage/date_time.h"

namespace zun::data_storage::testing {

namespace codes = type_codes;

ZUN_DEFINE_SERIALIZABLE(Endpoint, ZUN_FIELD(Endpoint, host), ZUN_FIELD(Endpoint, port))
ZUN_DEFINE_SERIALIZABLE(Entry, ZUN_FIELD_FLAGS(Entry, name, field_flags::kKey),
                        ZUN_FIELD(Entry, weight))
ZUN_DEFINE_SERIALIZABLE(Shape, ZUN_FIELD(Shape, color))
ZUN_DEFINE_SERIALIZABLE(Circle, ZUN_BASE(Circle, Shape), ZUN_FIELD(Circle, radius))
ZUN_DEFINE_SERIALIZABLE(Settings, ZUN_FIELD(Settings, title), ZUN_FIELD(Settings, ratio),
                        ZUN_FIELD_AS(Settings, created, codes::kDateTime),
                        ZUN_FIELD(Settings, blob), ZUN_FIELD(Settings, enabled),
                        ZUN_FIELD(Settings, level), ZUN_FIELD(Settings, big),
                        ZUN_FIELD(Settings, primary), ZUN_FIELD(Settings, entries),
                        ZUN_FIELD(Settings, mirrors), ZUN_FIELD(Settings, numbers),
                        ZUN_FIELD(Settings, address), ZUN_FIELD_OBJECT(Settings, shape, Shape))

bool operator==(const Settings& a, const Settings& b) {
  const auto* ca = static_cast<const Circle*>(a.shape.object);
  const auto* cb = static_cast<const Circle*>(b.shape.object);
  const bool same_shape = (!ca && !cb) || (ca && cb && a.shape.descriptor == b.shape.descriptor &&
                                           ca->color == cb->color && ca->radius == cb->radius);
  return a.title == b.title && a.ratio == b.ratio && a.created == b.created && a.blob == b.blob &&
         a.enabled == b.enabled && a.level == b.level && a.big == b.big && a.primary == b.primary &&
         a.entries == b.entries && a.mirrors == b.mirrors && a.numbers == b.numbers &&
         a.address == b.address && same_shape;
}

Settings SampleSettings(int scale) {
  Settings s;
  s.title = wstring_t(u"Euro \u20ac and smile \U0001F600");
  s.ratio = 0.1 * scale + 1.0 / 3.0;
  s.created = datetime::DateTime::FromParts(2026, 2, 5, 7, 8, 9, 123, 456).value();
  s.blob = ByteVector{0x00, 0x0a, 0xff, static_cast<std::uint8_t>(scale)};
  s.enabled = true;
  s.level = static_cast<std::int8_t>(-5 * scale);
  s.big = ~std::uint64_t{0} - static_cast<std::uint64_t>(scale);
  s.primary = {wstring_t(u"primary.example"), static_cast<std::uint16_t>(8080 + scale)};
  s.entries = {{wstring_t(u"alpha"), 1 * scale}, {wstring_t(u"beta"), -2 * scale}};
  for (int i = 0; i < 2 + scale; ++i)
    s.mirrors.push_back({wstring_t(u"mirror"), static_cast<std::uint16_t>(i)});
  s.numbers = {1, 2, static_cast<std::uint32_t>(3 * scale)};
  s.address.address = 0xC0A8010A;  // 192.168.1.10
  return s;
}

const SerializationDescriptor* const* SettingsDescriptors(std::size_t* count) {
  static const SerializationDescriptor* const kAll[] = {
      DescriptorOf<Endpoint>(), DescriptorOf<Entry>(), DescriptorOf<Shape>(),
      DescriptorOf<Circle>(), DescriptorOf<Settings>()};
  *count = sizeof kAll / sizeof kAll[0];
  return kAll;
}

}  // namespace zun::data_storage::testing
