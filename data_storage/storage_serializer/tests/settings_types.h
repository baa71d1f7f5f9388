// Described records of the storage serializer's tests: a settings record with
// a nested record, lists of records (keyed and not), a polymorphic object and
// values of every kind the storages carry.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/serialization/any_object.h"
#include "zun/serialization/describe.h"
#include "zun/serialization/value_types.h"

namespace zun::data_storage::testing {

struct Endpoint {
  wstring_t host;
  std::uint16_t port = 0;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};
ZUN_DECLARE_SERIALIZABLE(Endpoint, 0x5e770001)

struct Entry {
  wstring_t name;  // the key
  std::int32_t weight = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};
ZUN_DECLARE_SERIALIZABLE(Entry, 0x5e770002)

struct Shape {
  virtual ~Shape() = default;
  std::uint32_t color = 0;
};
ZUN_DECLARE_SERIALIZABLE(Shape, 0x5e770003)

struct Circle : Shape {
  std::uint32_t radius = 0;
};
ZUN_DECLARE_SERIALIZABLE(Circle, 0x5e770004)

struct Settings {
  wstring_t title;
  double ratio = 0;
  std::uint64_t created = 0;  // a DateTime
  ByteVector blob;
  bool enabled = false;
  std::int8_t level = 0;
  std::uint64_t big = 0;
  Endpoint primary;
  std::vector<Entry> entries;
  std::vector<Endpoint> mirrors;
  std::vector<std::uint32_t> numbers;
  ipv4_t address;
  AnyObjectPtr shape;
};
ZUN_DECLARE_SERIALIZABLE(Settings, 0x5e770005)

bool operator==(const Settings& a, const Settings& b);

// A record full of values, with `scale` to make variants of it.
Settings SampleSettings(int scale = 1);

// The descriptors above, for a metainfo registry.
const SerializationDescriptor* const* SettingsDescriptors(std::size_t* count);

}  // namespace zun::data_storage::testing
