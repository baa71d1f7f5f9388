/*
 * Defines the descriptors of the shared test structures and gathers most of them in one table. The
 * serializer fixture walks that table to fill its registry, after which the data can name these
 * types by id. A structure that is defined here but absent from the table has to be registered by
 * the test that needs it.
 */
#include "serialization/source/tests/test_types.h"

namespace zun::serialization::testing {

// Fields are listed in the order they are written, with the base first where there is one.
// Reordering or inserting entries changes the bytes that tests compare against; OldRich repeats
// the first entries of Rich so that the two agree up to the point where it ends.
ZUN_DEFINE_SERIALIZABLE(U32Box, ZUN_FIELD(U32Box, value))
ZUN_DEFINE_SERIALIZABLE(I32Box, ZUN_FIELD(I32Box, value))
ZUN_DEFINE_SERIALIZABLE(DoubleBox, ZUN_FIELD(DoubleBox, value))
ZUN_DEFINE_SERIALIZABLE(WideBox, ZUN_FIELD(WideBox, value))
ZUN_DEFINE_SERIALIZABLE(NarrowBox, ZUN_FIELD(NarrowBox, value))
ZUN_DEFINE_SERIALIZABLE(Empty)
ZUN_DEFINE_SERIALIZABLE(Point, ZUN_FIELD(Point, x), ZUN_FIELD(Point, y))
ZUN_DEFINE_SERIALIZABLE(Shape, ZUN_FIELD(Shape, color))
ZUN_DEFINE_SERIALIZABLE(Circle, ZUN_BASE(Circle, Shape), ZUN_FIELD(Circle, center),
                        ZUN_FIELD(Circle, radius))
ZUN_DEFINE_SERIALIZABLE(Label, ZUN_FIELD(Label, text))
ZUN_DEFINE_SERIALIZABLE(Header, ZUN_FIELD(Header, version), ZUN_FIELD(Header, name))
ZUN_DEFINE_SERIALIZABLE(Rich, ZUN_BASE(Rich, Header), ZUN_FIELD(Rich, flag), ZUN_FIELD(Rich, i8),
                        ZUN_FIELD(Rich, u16), ZUN_FIELD(Rich, i64), ZUN_FIELD(Rich, u64),
                        ZUN_FIELD(Rich, ratio), ZUN_FIELD(Rich, title), ZUN_FIELD(Rich, origin),
                        ZUN_FIELD(Rich, path), ZUN_FIELD(Rich, numbers), ZUN_FIELD(Rich, key),
                        ZUN_FIELD(Rich, blob), ZUN_FIELD(Rich, limit), ZUN_FIELD(Rich, comment),
                        ZUN_FIELD(Rich, extra), ZUN_FIELD_OBJECT(Rich, shape, Shape),
                        ZUN_FIELD(Rich, shapes))
ZUN_DEFINE_SERIALIZABLE(Key4, ZUN_FIELD(Key4, key))
ZUN_DEFINE_SERIALIZABLE(Key8, ZUN_FIELD(Key8, key))
ZUN_DEFINE_SERIALIZABLE(Node, ZUN_FIELD_OBJECT(Node, next, Node))
ZUN_DEFINE_SERIALIZABLE(Many, ZUN_FIELD(Many, a), ZUN_FIELD(Many, b))
ZUN_DEFINE_SERIALIZABLE(Keyed, ZUN_FIELD(Keyed, weight),
                        ZUN_FIELD_FLAGS(Keyed, key, field_flags::kKey))
ZUN_DEFINE_SERIALIZABLE(DerivedKeyed, ZUN_BASE(DerivedKeyed, Keyed), ZUN_FIELD(DerivedKeyed, extra))
ZUN_DEFINE_SERIALIZABLE(OldRich, ZUN_BASE(OldRich, Header), ZUN_FIELD(OldRich, flag),
                        ZUN_FIELD(OldRich, i8))

const SerializationDescriptor* const* AllTestDescriptors(std::size_t* count) {
  // Static, so the returned pointer stays valid after the call. OldRich and Key8 are left out
  // because they share the ids of Rich and Key4, and one id can stand for one type here; Keyed and
  // DerivedKeyed are left out as well. The count follows from the array's size, 15 entries now, so
  // a new entry needs no other change.
  static constexpr const SerializationDescriptor* kAll[] = {
      &zun_descriptor_U32Box,  &zun_descriptor_I32Box,    &zun_descriptor_DoubleBox,
      &zun_descriptor_WideBox, &zun_descriptor_NarrowBox, &zun_descriptor_Empty,
      &zun_descriptor_Point,   &zun_descriptor_Shape,     &zun_descriptor_Circle,
      &zun_descriptor_Label,   &zun_descriptor_Header,    &zun_descriptor_Rich,
      &zun_descriptor_Key4,    &zun_descriptor_Node,      &zun_descriptor_Many};
  *count = sizeof(kAll) / sizeof(kAll[0]);
  return kAll;
}

}  // namespace zun::serialization::testing
