// zun::Variant: the tagged value through which serializers and storages
// exchange single values. The tag (variant_tags.h) says what the payload is;
// clearing, resetting and assigning go by the tag. A reference tag (tag +
// 0x4000) points at a value held elsewhere: the variant owns nothing then,
// and readers store through the pointer.
//
// Typed access with the wrong tag answers null (and reports the misuse once),
// so a payload is never read as something it is not.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"
#include "zun/serialization/descriptor.h"
#include "zun/serialization/variant_tags.h"

namespace zun {

namespace variant_detail {
template <std::uint32_t Tag>
struct Payload;
#define ZUN_VARIANT_PAYLOAD(tag, T) \
  template <>                       \
  struct Payload<tag> {             \
    using type = T;                 \
  }
ZUN_VARIANT_PAYLOAD(variant_tags::kBool, bool);
ZUN_VARIANT_PAYLOAD(variant_tags::kInt8, std::int8_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kInt16, std::int16_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kInt32, std::int32_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kInt64, std::int64_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kUInt8, std::uint8_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kUInt16, std::uint16_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kUInt32, std::uint32_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kUInt64, std::uint64_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kDouble, double);
ZUN_VARIANT_PAYLOAD(variant_tags::kDateTime, std::uint64_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kInterface, IObject*);
ZUN_VARIANT_PAYLOAD(variant_tags::kString, string_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kWideString, wstring_t);
ZUN_VARIANT_PAYLOAD(variant_tags::kByteRange, ByteRange);
ZUN_VARIANT_PAYLOAD(variant_tags::kObject, AnyObject);
ZUN_VARIANT_PAYLOAD(variant_tags::kByteVector, ByteVector);
#undef ZUN_VARIANT_PAYLOAD
}  // namespace variant_detail

// The C++ type of the value of tag `Tag` (a value tag, not a reference).
template <std::uint32_t Tag>
using VariantValue = typename variant_detail::Payload<Tag>::type;

// Destroys the object of `holder` through its descriptor (when set), frees it
// through its holder and releases the holder; the triple is null afterwards.
// An object without holder is left alone (not ours to free). Inline, so that
// hosts can let go of objects the module hands them.
inline void ReleaseObject(AnyObject& holder) noexcept {
  if (holder.object && holder.holder) {
    if (holder.descriptor && holder.descriptor->operations)
      holder.descriptor->operations->destroy(holder.object);
    holder.holder->Free(holder.object);
  }
  holder.object = nullptr;
  holder.descriptor = nullptr;
  IAllocator* allocator = holder.holder;
  holder.holder = nullptr;
  if (allocator) allocator->Release();
}

class Variant {
 public:
  Variant() noexcept = default;
  ~Variant() { Clear(); }
  // Copies by Assign.
  Variant(const Variant& other) : Variant() { Assign(other); }
  // Moving takes the payload as it is (strings and vectors move their blocks).
  Variant(Variant&& other) noexcept : Variant() { TakeFrom(other); }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      Clear();
      TakeFrom(other);
    }
    return *this;
  }
  Variant& operator=(const Variant& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  // A variant of reference tag `ValueTag + 0x4000` to `*target`.
  template <std::uint32_t ValueTag>
  static Variant Reference(VariantValue<ValueTag>* target) noexcept {
    Variant v;
    v.tag_ = ValueTag + variant_tags::kReference;
    v.reference_ = target;
    return v;
  }
  // A variant holding `value`.
  template <std::uint32_t ValueTag>
  static Variant Of(VariantValue<ValueTag> value) {
    Variant v;
    v.Reset(ValueTag);
    *v.Get<ValueTag>() = std::move(value);
    return v;
  }

  std::uint32_t tag() const noexcept { return tag_; }
  // The tag of the value held or referred to (0x5007 gives 0x1007).
  std::uint32_t value_tag() const noexcept { return variant_tags::ValueTag(tag_); }

  // A variant of reference tag `tag` (0x4000 + t, or 0x5007) to `target`.
  static Variant MakeReference(std::uint32_t tag, void* target) noexcept {
    return Variant(tag, target);
  }

  // Destroys the payload by the tag: releases an interface, destroys strings
  // and the byte vector, releases an object (ReleaseObject); references and
  // plain values need nothing. The variant is empty afterwards.
  void Clear() noexcept {
    if (OwnsPayload(tag_)) ClearPayload();
    tag_ = variant_tags::kEmpty;
  }

  // Makes the variant hold the default value of `tag` (0, false, null, empty
  // strings and vectors); a reference tag takes `target`. When the variant has
  // that tag already only the payload is reset. An invalid tag is reported
  // once, leaves the variant empty and answers 0x8000005d.
  result_t Reset(std::uint32_t tag, void* target = nullptr) noexcept;

  // Takes the source's value: strings and byte vectors are copied, an
  // interface gets one more reference, a reference copies the pointer, an
  // object is copied through its descriptor into memory of its holder.
  // Throws BadAllocation when memory runs out.
  void Assign(const Variant& source);

  // The payload of exact tag `Tag` (for a reference tag: the pointer); null,
  // reported once, when the variant holds another tag.
  template <std::uint32_t Tag>
  auto* Get() noexcept {
    if constexpr (variant_tags::IsReference(Tag)) {
      using T = VariantValue<variant_tags::ValueTag(Tag)>;
      return tag_ == Tag ? reinterpret_cast<T**>(&reference_) : WrongTag<T*>();
    } else {
      using T = VariantValue<Tag>;
      return tag_ == Tag ? std::launder(reinterpret_cast<T*>(storage_)) : WrongTag<T>();
    }
  }

  // The value of tag `ValueTag` held in place or referred to; null, reported
  // once, for any other tag.
  template <std::uint32_t ValueTag>
  VariantValue<ValueTag>* Value() noexcept {
    using T = VariantValue<ValueTag>;
    if (tag_ == ValueTag) return std::launder(reinterpret_cast<T*>(storage_));
    if (tag_ == ValueTag + variant_tags::kReference) return static_cast<T*>(reference_);
    return WrongTag<T>();
  }
  template <std::uint32_t ValueTag>
  const VariantValue<ValueTag>* Value() const noexcept {
    return const_cast<Variant*>(this)->Value<ValueTag>();
  }

  // The address of the value held or referred to; null for tags 0 and 1.
  void* ValueAddress() noexcept {
    if (variant_tags::IsReference(tag_)) return reference_;
    if (tag_ == variant_tags::kEmpty || tag_ == variant_tags::kNull) return nullptr;
    return storage_;
  }
  const void* ValueAddress() const noexcept { return const_cast<Variant*>(this)->ValueAddress(); }

 private:
  // Tags whose payload needs destroying, and invalid ones (reported).
  static constexpr bool OwnsPayload(std::uint32_t tag) noexcept {
    return tag == variant_tags::kInterface || tag == variant_tags::kString ||
           tag == variant_tags::kWideString || tag == variant_tags::kObject ||
           tag == variant_tags::kByteVector || !variant_tags::IsValid(tag);
  }
  void ClearPayload() noexcept;
  Variant(std::uint32_t reference_tag, void* target) noexcept
      : tag_(reference_tag), reference_(target) {}
  template <class T>
  static T* WrongTag() noexcept;
  void TakeFrom(Variant& other) noexcept;

  static constexpr std::size_t kStorage = sizeof(string_t) > sizeof(ByteVector)
                                              ? sizeof(string_t)
                                              : sizeof(ByteVector);
  std::uint32_t tag_ = variant_tags::kEmpty;
  union {
    alignas(8) unsigned char storage_[kStorage];
    void* reference_;
  };
  static_assert(sizeof(wstring_t) <= kStorage && sizeof(AnyObject) <= kStorage);
};

// Reports a typed access with the wrong tag once per process.
void ReportWrongVariantTag() noexcept;

template <class T>
T* Variant::WrongTag() noexcept {
  ReportWrongVariantTag();
  return nullptr;
}

}  // namespace zun
