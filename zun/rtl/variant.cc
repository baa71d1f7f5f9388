/*
 * Manages the payload a Variant keeps in its raw storage_ bytes, where tag_ alone says which type
 * lives there. ClearPayload ends a payload, TakeFrom moves one between variants, and Reset gives
 * the variant a tag with a default payload. Assign makes its copy first and then writes it over
 * what Reset prepared. Reference tags only borrow the pointer in reference_.
 */
#include "zun/serialization/variant.h"

#include <cstring>
#include <utility>

#include "zun/rtl/internal_check.h"

namespace zun {

namespace {

using namespace variant_tags;

// The payload was built in a plain byte array, so the pointer has to be laundered before use as a
// T. Nothing checks T against tag_; the caller must have done so.
template <class T>
T* At(unsigned char* storage) noexcept {
  return std::launder(reinterpret_cast<T*>(storage));
}

}  // namespace

void ReportWrongVariantTag() noexcept { ZUN_INTERNAL_CHECK_FAILED(); }

// Leaves tag_ as it is, so the caller must set a new tag or build a new payload before the variant
// is read or cleared again. Valid tags that own nothing reach the default branch.
void Variant::ClearPayload() noexcept {
  switch (tag_) {
    case kInterface:
      if (IObject* object = *At<IObject*>(storage_)) object->Release();
      break;
    case kString:
      At<string_t>(storage_)->~string_t();
      break;
    case kWideString:
      At<wstring_t>(storage_)->~wstring_t();
      break;
    case kObject:
      ReleaseObject(*At<AnyObject>(storage_));
      break;
    case kByteVector:
      At<ByteVector>(storage_)->~ByteVector();
      break;
    default:
      if (!IsValid(tag_)) ZUN_INTERNAL_CHECK_FAILED();
      break;
  }
}

// Overwrites tag_ and the payload without releasing them, so this variant must own nothing on
// entry and must not be the source itself.
void Variant::TakeFrom(Variant& other) noexcept {
  tag_ = other.tag_;
  if (IsReference(tag_)) {
    reference_ = other.reference_;
    other.tag_ = kEmpty;
    return;
  }
  switch (tag_) {
    case kString:
      new (storage_) string_t(std::move(*At<string_t>(other.storage_)));
      break;
    case kWideString:
      new (storage_) wstring_t(std::move(*At<wstring_t>(other.storage_)));
      break;
    case kByteVector:
      new (storage_) ByteVector(std::move(*At<ByteVector>(other.storage_)));
      break;
    default:
      // Plain payloads, references, interfaces and objects move as bytes;
      // the source lets go of them below.
      std::memcpy(storage_, other.storage_, sizeof(storage_));
      // Changing only the tag hands ownership over: the copied interface or object pointer now
      // belongs here, and releasing it through the source as well would drop one reference twice.
      other.tag_ = kEmpty;
      return;
  }
  // A moved-from string or vector is still a live object and has to be ended like any other.
  other.Clear();
}

result_t Variant::Reset(std::uint32_t tag, void* target) noexcept {
  if (!IsValid(tag)) {
    ZUN_INTERNAL_CHECK_FAILED();
    Clear();
    return results::kInvalidType;
  }
  if (tag_ != tag) {
    Clear();
    std::memset(storage_, 0, sizeof(storage_));
    // Constructing the defaults allocates nothing, so this cannot fail.
    switch (tag) {
      case kString:
        new (storage_) string_t();
        break;
      case kWideString:
        new (storage_) wstring_t();
        break;
      case kByteVector:
        new (storage_) ByteVector();
        break;
      case kObject:
        new (storage_) AnyObject{nullptr, nullptr, nullptr};
        break;
      default:
        break;
    }
    tag_ = tag;
  }
  if (IsReference(tag)) {
    reference_ = target;
    return results::kOk;
  }
  switch (tag) {
    case kEmpty:
    case kNull:
      break;
    case kString:
      At<string_t>(storage_)->clear();
      break;
    case kWideString:
      At<wstring_t>(storage_)->clear();
      break;
    case kByteVector:
      At<ByteVector>(storage_)->clear();
      break;
    case kInterface:
      if (IObject* object = std::exchange(*At<IObject*>(storage_), nullptr)) object->Release();
      break;
    case kObject:
      ReleaseObject(*At<AnyObject>(storage_));
      break;
    case kByteRange:
      *At<ByteRange>(storage_) = ByteRange{nullptr, nullptr};
      break;
    case kDouble:
      *At<double>(storage_) = 0.0;
      break;
    default:
      // Integers, bool and date: eight zero bytes cover each of them.
      *At<std::uint64_t>(storage_) = 0;
      break;
  }
  return results::kOk;
}

// Each copy that can throw is finished before Reset touches this variant, so a failed allocation
// leaves the old value in place.
void Variant::Assign(const Variant& source) {
  if (this == &source) return;
  const std::uint32_t tag = source.tag_;
  if (IsReference(tag)) {
    Reset(tag, source.reference_);
    return;
  }
  auto* from = const_cast<unsigned char*>(source.storage_);
  switch (tag) {
    case kString: {
      string_t copy(*At<string_t>(from));
      Reset(kString);
      *At<string_t>(storage_) = std::move(copy);
      return;
    }
    case kWideString: {
      wstring_t copy(*At<wstring_t>(from));
      Reset(kWideString);
      *At<wstring_t>(storage_) = std::move(copy);
      return;
    }
    case kByteVector: {
      ByteVector copy(*At<ByteVector>(from));
      Reset(kByteVector);
      *At<ByteVector>(storage_) = std::move(copy);
      return;
    }
    case kInterface: {
      IObject* object = *At<IObject*>(from);
      // The new reference is taken before Reset releases the old one, because that release may
      // destroy whatever kept this object alive. With one object in both variants the count goes
      // 2, 3, 2.
      if (object) object->AddRef();
      Reset(kInterface);
      *At<IObject*>(storage_) = object;
      return;
    }
    case kObject: {
      // A deep copy into memory of the source's holder.
      const AnyObject& other = *At<AnyObject>(from);
      AnyObject copy{nullptr, other.descriptor, nullptr};
      if (other.object && other.holder && other.descriptor && other.descriptor->operations) {
        copy.object = other.descriptor->operations->create(other.holder, other.object);
        if (!copy.object) throw BadAllocation();
        copy.holder = other.holder;
        copy.holder->AddRef();
      }
      Reset(kObject);
      *At<AnyObject>(storage_) = copy;
      return;
    }
    default:
      // Empty and null are finished after this call. A byte range copies only its two pointers, so
      // both variants then view the same bytes.
      if (Failed(Reset(tag))) return;
      if (tag == kByteRange)
        *At<ByteRange>(storage_) = *At<ByteRange>(from);
      else if (tag > kNull)
        *At<std::uint64_t>(storage_) = *At<std::uint64_t>(from);
      return;
  }
}

}  // namespace zun
