// Described structures shared by the serialization tests and the fuzz target:
// small ones with one value each for the golden bytes, and a rich one with
// every shape the walker knows.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/serialization/describe.h"

namespace zun::serialization::testing {

// One value each; ids below 128 make the id one byte.
struct U32Box {
  std::uint32_t value = 0;
};
ZUN_DECLARE_SERIALIZABLE(U32Box, 0x21)
struct I32Box {
  std::int32_t value = 0;
};
ZUN_DECLARE_SERIALIZABLE(I32Box, 0x22)
struct DoubleBox {
  double value = 0;
};
ZUN_DECLARE_SERIALIZABLE(DoubleBox, 0x23)
struct WideBox {
  wstring_t value;
};
ZUN_DECLARE_SERIALIZABLE(WideBox, 0x24)
struct NarrowBox {
  string_t value;
};
ZUN_DECLARE_SERIALIZABLE(NarrowBox, 0x25)
struct Empty {};
ZUN_DECLARE_SERIALIZABLE(Empty, 0x26)

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
ZUN_DECLARE_SERIALIZABLE(Point, 0x10000001)

// A polymorphic family for object fields.
struct Shape {
  virtual ~Shape() = default;
  std::uint32_t color = 0;
};
ZUN_DECLARE_SERIALIZABLE(Shape, 0x10000002)
struct Circle : Shape {
  Point center;
  std::uint32_t radius = 0;
};
ZUN_DECLARE_SERIALIZABLE(Circle, 0x10000003)
struct Label {
  string_t text;
};
ZUN_DECLARE_SERIALIZABLE(Label, 0x10000004)

struct Header {
  std::uint32_t version = 0;
  string_t name;
};
ZUN_DECLARE_SERIALIZABLE(Header, 0x10000005)

// Every shape at once.
struct Rich : Header {
  bool flag = false;
  std::int8_t i8 = 0;
  std::uint16_t u16 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  double ratio = 0;
  wstring_t title;
  Point origin;
  std::vector<Point> path;
  std::vector<std::uint32_t> numbers;
  std::uint8_t key[4] = {};
  ByteVector blob;
  enabled_t<std::uint32_t> limit;
  initialized_t<wstring_t> comment;
  Variant extra;
  AnyObjectPtr shape;
  std::vector<AnyObjectPtr> shapes;
};
ZUN_DECLARE_SERIALIZABLE(Rich, 0x10000006)

// Rich as an older writer knew it: fewer trailing fields.
struct OldRich : Header {
  bool flag = false;
  std::int8_t i8 = 0;
};
ZUN_DECLARE_SERIALIZABLE(OldRich, 0x10000006)

// The descriptors above other than OldRich (which shares Rich's id).
const SerializationDescriptor* const* AllTestDescriptors(std::size_t* count);

}  // namespace zun::serialization::testing

namespace zun::serialization::testing {

// Fixed byte arrays of two sizes under one id.
struct Key4 {
  std::uint8_t key[4] = {};
};
ZUN_DECLARE_SERIALIZABLE(Key4, 0x27)
struct Key8 {
  std::uint8_t key[8] = {};
};
ZUN_DECLARE_SERIALIZABLE(Key8, 0x27)

// A chain of objects, as deep as the data says.
struct Node {
  AnyObjectPtr next;
};
ZUN_DECLARE_SERIALIZABLE(Node, 0x28)

// Containers whose elements take no bytes without prefixes.
struct Many {
  std::vector<Empty> a;
  std::vector<Empty> b;
};
ZUN_DECLARE_SERIALIZABLE(Many, 0x29)

}  // namespace zun::serialization::testing

namespace zun::serialization::testing {

// A keyed element and one whose key is in its base.
struct Keyed {
  std::uint32_t weight = 0;
  wstring_t key;
};
ZUN_DECLARE_SERIALIZABLE(Keyed, 0x2A)
struct DerivedKeyed : Keyed {
  std::uint32_t extra = 0;
};
ZUN_DECLARE_SERIALIZABLE(DerivedKeyed, 0x2B)

}  // namespace zun::serialization::testing
