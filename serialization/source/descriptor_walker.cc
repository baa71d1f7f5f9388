#include "serialization/source/descriptor_walker.h"

#include "platform/check/internal_check.h"
#include "zun/serialization/type_codes.h"
#include "zun/serialization/value_operations.h"

namespace zun::serialization {

namespace {

using namespace field_flags;
namespace tags = variant_tags;

constexpr std::uint32_t kUniqueIdType = 0xFFFFFFFFu;

bool IsMissing(result_t r) noexcept { return IsMissingValue(r); }

const std::uint8_t* Bytes(const void* p) noexcept { return static_cast<const std::uint8_t*>(p); }
std::uint8_t* Bytes(void* p) noexcept { return static_cast<std::uint8_t*>(p); }

// Counts one level of nesting for the life of a scope.
class DepthScope {
 public:
  explicit DepthScope(WalkContext& ctx) noexcept : ctx_(ctx) { ++ctx_.depth; }
  ~DepthScope() { --ctx_.depth; }
  bool too_deep() const noexcept { return ctx_.depth > DescriptorWalker::kMaxDepth; }

 private:
  WalkContext& ctx_;
};

// Keeps the context's structure and row across a nested walk.
class LevelScope {
 public:
  LevelScope(WalkContext& ctx, const SerializationDescriptor* descriptor) noexcept
      : ctx_(ctx), descriptor_(ctx.descriptor), row_(ctx.row) {
    ctx_.descriptor = descriptor;
  }
  ~LevelScope() {
    ctx_.descriptor = descriptor_;
    ctx_.row = row_;
  }

 private:
  WalkContext& ctx_;
  const SerializationDescriptor* descriptor_;
  const FieldDescriptor* row_;
};

}  // namespace

DescriptorWalker::DescriptorWalker(IServiceLocator* locator, IMetaInfoRegistry* source,
                                   bool use_registry) noexcept
    : source_(source), use_registry_(use_registry) {
  if (!locator) return;
  if (use_registry_) locator->GetInterface(IMetaInfoRegistry::kIid, 0, registry_.OutVoid());
  locator->GetInterface(IAllocator::kIid, 0, allocator_.OutVoid());
}

bool DescriptorWalker::CanResolve() const noexcept {
  return source_ || (use_registry_ && registry_);
}

result_t DescriptorWalker::Resolve(std::uint32_t id,
                                   const SerializationDescriptor** out) const noexcept {
  *out = nullptr;
  if (id == 0) return results::kNotFound;
  if (source_ && Succeeded(source_->GetMetaInfo(id, out)) && *out) return results::kOk;
  *out = nullptr;
  if (!use_registry_ || !registry_) return results::kNotFound;
  if (Failed(registry_->GetMetaInfo(id, out)) || !*out) {
    *out = nullptr;
    return results::kNotFound;
  }
  return results::kOk;
}

bool DescriptorWalker::IsKindOf(const SerializationDescriptor* descriptor,
                                std::uint32_t id) noexcept {
  if (id == 0) return true;
  // Base rows lead to the base's descriptor; static descriptors have no
  // cycles, the bound only guards against a broken table.
  for (std::uint32_t level = 0; descriptor && level < kMaxDepth; ++level) {
    if (descriptor->id == id) return true;
    const SerializationDescriptor* base = nullptr;
    for (const FieldDescriptor* row = descriptor->fields; row && !row->IsEnd(); ++row) {
      if (row->kind() == kKindBase) {
        if (row->type == id) return true;
        base = row->descriptor;
        break;
      }
    }
    descriptor = base;
  }
  return false;
}

const FieldDescriptor* DescriptorWalker::FindKeyField(
    const SerializationDescriptor* descriptor) const noexcept {
  for (std::uint32_t level = 0; descriptor && level < kMaxDepth; ++level) {
    const FieldDescriptor* base = nullptr;
    for (const FieldDescriptor* row = descriptor->fields; row && !row->IsEnd(); ++row) {
      if (row->flags & kKey) return row;
      if (row->kind() == kKindBase && !base) base = row;
    }
    if (!base) return nullptr;
    const SerializationDescriptor* next = nullptr;
    if (Failed(RowDescriptor(*base, &next))) return nullptr;
    descriptor = next;
  }
  return nullptr;
}

result_t DescriptorWalker::RowDescriptor(const FieldDescriptor& row,
                                         const SerializationDescriptor** out) const {
  if (row.descriptor) {
    *out = row.descriptor;
    return results::kOk;
  }
  return Failed(Resolve(row.type, out)) ? results::kUnspecified : results::kOk;
}

// ---- Defaults of the form operations ----

result_t DescriptorWalker::WriteId(WalkContext& ctx, std::uint32_t id) {
  return WriteValue(ctx, {"unique_id"}, kUniqueIdType, Variant::Of<tags::kUInt32>(id), nullptr);
}
result_t DescriptorWalker::ReadId(WalkContext& ctx, std::uint32_t* id, bool* is_id) {
  Variant value = Variant::Of<tags::kUInt32>(0);
  const result_t r = ReadValue(ctx, {"unique_id"}, kUniqueIdType, value, nullptr);
  const std::uint32_t* stored = value.Value<tags::kUInt32>();
  *is_id = stored != nullptr;
  if (stored) *id = *stored;
  return r;
}
result_t DescriptorWalker::WriteOwnValue(WalkContext&, const void*, const FieldDescriptor&) {
  return results::kNotImplemented;
}
result_t DescriptorWalker::ReadOwnValue(WalkContext&, void*, const FieldDescriptor&) {
  return results::kNotImplemented;
}
result_t DescriptorWalker::WriteRootStructure(WalkContext& ctx,
                                              const SerializationDescriptor* descriptor,
                                              const void* object) {
  return WriteStructure(ctx, descriptor, object, false);
}
result_t DescriptorWalker::ReadRootStructure(WalkContext& ctx,
                                             const SerializationDescriptor* descriptor,
                                             void** object) {
  std::uint32_t count = 0;
  return ReadStructure(ctx, descriptor, object, false, &count);
}
result_t DescriptorWalker::BeginStructureRead(WalkContext&, bool) { return results::kOk; }
result_t DescriptorWalker::EndStructureRead(WalkContext&, bool, result_t result) { return result; }
void DescriptorWalker::OnFieldError(WalkContext&, const SerializationDescriptor*,
                                    const FieldDescriptor&, result_t) {}

// ---- Whole objects ----

result_t DescriptorWalker::Serialize(WalkContext& ctx, const void* object,
                                     const SerializationDescriptor* descriptor) {
  if (!ZUN_INTERNAL_CHECK(descriptor != nullptr)) return results::kInvalidArgument;
  if (!CanResolve()) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kNotInitialized;
  }
  if (!object) return results::kInvalidArgument;
  if (!ctx.no_id) {
    if (result_t r = WriteId(ctx, descriptor->id); Failed(r)) return r;
  }
  LevelScope level(ctx, descriptor);
  return WriteRootStructure(ctx, descriptor, object);
}

result_t DescriptorWalker::Deserialize(WalkContext& ctx, void** object,
                                       const SerializationDescriptor** descriptor) {
  if (!CanResolve()) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kNotInitialized;
  }
  std::uint32_t id = 0;
  bool is_id = true;
  const result_t read = ReadId(ctx, &id, &is_id);
  const bool missing = IsMissing(read);
  if (ctx.parent && ctx.parent->row && missing && !ctx.no_id) {
    const std::uint32_t kind = ctx.parent->row->kind();
    // An object slot without a stored id stays as it is.
    if (kind == kKindObjectById || kind == kKindPolymorphic) return results::kOk;
  }
  // The id must come back as what was asked for; anything else is not an id.
  if (Succeeded(read) && !is_id) return results::kInvalidType;
  const std::uint32_t* stored = Succeeded(read) ? &id : nullptr;
  if (!*descriptor) {
    if (Failed(read)) return read;
    const SerializationDescriptor* found = nullptr;
    if (Failed(Resolve(*stored, &found))) return results::kNotFound;
    if (!found) return results::kUnspecified;
    *descriptor = found;
  } else if (Succeeded(read)) {
    if (*stored != (*descriptor)->id) return results::kNotMatched;
  } else if (!ctx.no_id) {
    return read;
  }
  LevelScope level(ctx, *descriptor);
  return ReadRootStructure(ctx, *descriptor, object);
}

result_t DescriptorWalker::DeserializeInto(WalkContext& ctx, AnyObject& object) {
  void* target = object.object;
  const SerializationDescriptor* descriptor = object.descriptor;
  const bool create = target == nullptr;
  const result_t r = Deserialize(ctx, &target, &descriptor);
  if (!create || !target) return r;
  if (Failed(r)) {
    descriptor->operations->destroy(target);
    allocator_->Free(target);
    return r;
  }
  if (object.holder) object.holder->Release();
  object.object = target;
  object.descriptor = descriptor;
  object.holder = allocator_.get();
  object.holder->AddRef();
  return r;
}

result_t DescriptorWalker::CreateObject(const SerializationDescriptor* descriptor, void** out) {
  *out = nullptr;
  if (!descriptor->operations || !allocator_) return results::kOutOfMemory;
  *out = descriptor->operations->create(allocator_.get(), nullptr);
  return *out ? results::kOk : results::kOutOfMemory;
}

// ---- Structures ----

result_t DescriptorWalker::WriteStructure(WalkContext& ctx,
                                          const SerializationDescriptor* descriptor,
                                          const void* object, bool base) {
  DepthScope depth(ctx);
  if (depth.too_deep()) return results::kUnspecified;
  LevelScope level(ctx, descriptor);
  result_t r = results::kOk;
  for (const FieldDescriptor* row = descriptor->fields; row && !row->IsEnd(); ++row) {
    ctx.row = row;
    const result_t field = WriteFieldAt(ctx, Bytes(object) + row->offset, *row);
    // A field the form cannot carry is left out.
    if (field == results::kMethodNotFound || Succeeded(field)) continue;
    OnFieldError(ctx, descriptor, *row, field);
    r = field;
    break;
  }
  (void)base;
  return r;
}

result_t DescriptorWalker::ReadStructure(WalkContext& ctx,
                                         const SerializationDescriptor* descriptor, void** object,
                                         bool base, std::uint32_t* count) {
  *count = 0;
  DepthScope depth(ctx);
  if (depth.too_deep()) return results::kUnspecified;
  if (!*object) {
    if (result_t r = CreateObject(descriptor, object); Failed(r)) return r;
  }
  LevelScope level(ctx, descriptor);
  result_t r = BeginStructureRead(ctx, base);
  if (Succeeded(r)) {
    for (const FieldDescriptor* row = descriptor->fields; row && !row->IsEnd(); ++row) {
      ctx.row = row;
      const result_t field = ReadFieldAt(ctx, Bytes(*object) + row->offset, *row);
      if (field == results::kOk) {
        ++*count;
        continue;
      }
      if (Succeeded(field)) continue;  // skipped
      if (!ctx.strict && (IsMissing(field) || field == results::kMethodNotFound)) continue;
      OnFieldError(ctx, descriptor, *row, field);
      r = field;
      break;
    }
  }
  r = EndStructureRead(ctx, base, r);
  return Failed(r) ? r : results::kOk;
}

// ---- Containers ----

FieldDescriptor DescriptorWalker::ElementRow(const FieldDescriptor& row,
                                             std::uint32_t element_size) noexcept {
  FieldDescriptor element = row;
  element.flags &= ~(kContainer | kFixedArray);
  element.offset = 0;
  element.size = element_size;
  return element;
}

result_t DescriptorWalker::ReadElement(WalkContext& ctx, void* item,
                                       const FieldDescriptor& element, std::uint32_t) {
  return ReadFieldAt(ctx, item, element);
}

result_t DescriptorWalker::ReadElements(WalkContext& ctx, void* address,
                                        const FieldDescriptor& row, std::uint32_t count) {
  std::uint32_t element_size = 0;
  if (result_t r = row.container->element_size(&element_size); Failed(r)) return r;
  if (result_t r = row.container->resize(address, count); Failed(r)) return r;
  const FieldDescriptor element = ElementRow(row, element_size);
  const std::uint32_t outer_index = ctx.element_index;
  std::uint32_t read = 0;
  result_t r = results::kOk;
  for (; read < count; ++read) {
    void* item = nullptr;
    r = row.container->get_element(address, read, &item);
    ctx.element_index = read;
    if (Succeeded(r)) r = ReadElement(ctx, item, element, read);
    if (Failed(r) && !ctx.strict && (IsMissing(r) || r == results::kMethodNotFound))
      r = results::kOk;
    if (Failed(r)) break;
  }
  if (read < count) {
    if (result_t shrink = row.container->resize(address, read); Failed(shrink) && Succeeded(r))
      r = shrink;
  }
  if (Succeeded(r)) ctx.element_index = outer_index;
  return Failed(r) ? r : results::kOk;
}

// ---- Fields ----

// What a walk in that direction holds a field by: writing only reads it.
template <bool kWrite>
using FieldAddress = std::conditional_t<kWrite, const void*, void*>;

template <bool kWrite>
result_t DescriptorWalker::FieldAt(WalkContext& ctx, FieldAddress<kWrite> address,
                                   const FieldDescriptor& row) {
  // The field the pointer at `address` names, with `flag` taken off its row.
  auto follow = [&](std::uint32_t flag) {
    FieldDescriptor copy = row;
    copy.flags &= ~flag;
    const FieldAddress<kWrite> target = *static_cast<const FieldAddress<kWrite>*>(address);
    if (!target) return results::kInvalidArgument;
    return FieldAt<kWrite>(ctx, target, copy);
  };
  bool container_excluded = false;
  if (row.value_operations) {
    result_t r;
    if constexpr (kWrite) {
      r = WriteOwnValue(ctx, address, row);
    } else {
      r = ReadOwnValue(ctx, address, row);
    }
    if (r != results::kNotImplemented) return r;
    container_excluded = (row.flags & kStaticType) && (row.flags & kContainer);
  }
  if (row.flags & kIndirect) return follow(kIndirect);
  if ((row.flags & (kContainer | kFixedArray)) && row.type != type_codes::kByte &&
      !container_excluded) {
    if (!row.container) return results::kInvalidType;
    if constexpr (kWrite) {
      return WriteArray(ctx, address, row);
    } else {
      return ReadArray(ctx, address, row);
    }
  }
  if (row.flags & kEnabledCompanion) {
    FieldDescriptor copy = row;
    copy.flags &= ~kEnabledCompanion;
    copy.size = row.value_size;
    if (result_t r = FieldAt<kWrite>(ctx, address, copy); Failed(r)) return r;
    if constexpr (kWrite) {
      const Variant flag = Variant::Of<tags::kBool>(Bytes(address)[row.value_size] != 0);
      return WriteValue(ctx, {row.name, "_enabled"}, type_codes::kBool, flag, &row);
    } else {
      Variant flag =
          Variant::Reference<tags::kBool>(reinterpret_cast<bool*>(Bytes(address) + row.value_size));
      return ReadValue(ctx, {row.name, "_enabled"}, type_codes::kBool, flag, &row);
    }
  }
  if (row.flags & kInitializedCompanion) {
    FieldDescriptor copy = row;
    copy.flags &= ~kInitializedCompanion;
    copy.size = row.value_size;
    if constexpr (kWrite) {
      const bool present = Bytes(address)[row.value_size] != 0;
      const Variant flag = Variant::Of<tags::kBool>(present);
      if (result_t r = WriteValue(ctx, {row.name, "_initialized"}, type_codes::kBool, flag, &row);
          Failed(r) || !present)
        return r;
      return FieldAt<kWrite>(ctx, address, copy);
    } else {
      bool* flag_byte = reinterpret_cast<bool*>(Bytes(address) + row.value_size);
      const bool was = *flag_byte;
      bool now = was;
      Variant flag = Variant::Reference<tags::kBool>(&now);
      if (result_t r = ReadValue(ctx, {row.name, "_initialized"}, type_codes::kBool, flag, &row);
          Failed(r))
        return r;
      if (!row.value_type_operations) return results::kInvalidType;
      if (now && !was) {
        row.value_type_operations->construct(address, nullptr);
        *flag_byte = true;
      } else if (!now && was) {
        row.value_type_operations->destroy(address);
        *flag_byte = false;
      }
      return now ? FieldAt<kWrite>(ctx, address, copy) : results::kOk;
    }
  }
  if (row.flags & kPointer) return follow(kPointer);
  if constexpr (kWrite) {
    return WriteByKind(ctx, address, row);
  } else {
    return ReadByKind(ctx, address, row);
  }
}

result_t DescriptorWalker::WriteFieldAt(WalkContext& ctx, const void* address,
                                        const FieldDescriptor& row) {
  return FieldAt<true>(ctx, address, row);
}

result_t DescriptorWalker::ReadFieldAt(WalkContext& ctx, void* address,
                                       const FieldDescriptor& row) {
  return FieldAt<false>(ctx, address, row);
}

result_t DescriptorWalker::WriteByKind(WalkContext& ctx, const void* address,
                                       const FieldDescriptor& row) {
  const SerializationDescriptor* descriptor = nullptr;
  switch (row.kind()) {
    case kKindNested:
    case kKindStructure:
      if (result_t r = RowDescriptor(row, &descriptor); Failed(r)) return r;
      return WriteObject(ctx, row, address, descriptor, ObjectMode::kNested);
    case kKindObjectById: {
      const auto& pair = *static_cast<const ObjectById*>(address);
      if (pair.object && Failed(Resolve(pair.serialization_id, &descriptor)))
        return results::kUnspecified;
      return WriteObject(ctx, row, pair.object, descriptor, ObjectMode::kByPointer);
    }
    case kKindPolymorphic: {
      const auto& holder = *static_cast<const AnyObject*>(address);
      return WriteObject(ctx, row, holder.object, holder.object ? holder.descriptor : nullptr,
                         ObjectMode::kByPointer);
    }
    case kKindBase:
      if (result_t r = RowDescriptor(row, &descriptor); Failed(r)) return r;
      return WriteStructure(ctx, descriptor, address, true);
    default:
      return WriteValueField(ctx, address, row);
  }
}

result_t DescriptorWalker::ReadByKind(WalkContext& ctx, void* address, const FieldDescriptor& row) {
  const SerializationDescriptor* descriptor = nullptr;
  switch (row.kind()) {
    case kKindNested:
    case kKindStructure: {
      if (result_t r = RowDescriptor(row, &descriptor); Failed(r)) return r;
      void* object = address;
      return ReadObject(ctx, row, &object, &descriptor, ObjectMode::kNested);
    }
    case kKindObjectById: {
      auto& pair = *static_cast<ObjectById*>(address);
      if (pair.object && Failed(Resolve(pair.serialization_id, &descriptor)))
        return results::kUnspecified;
      void* object = pair.object;
      const result_t r = ReadObject(ctx, row, &object, &descriptor, ObjectMode::kByPointer);
      if (Succeeded(r) && object != pair.object) {
        // The slot does not say who owns its object; the new one is the
        // caller's, made with the serializer's allocator.
        pair.object = object;
        pair.serialization_id = object && descriptor ? descriptor->id : 0;
      }
      return r;
    }
    case kKindPolymorphic:
      return ReadPolymorphic(ctx, *static_cast<AnyObject*>(address), row);
    case kKindBase: {
      if (result_t r = RowDescriptor(row, &descriptor); Failed(r)) return r;
      void* object = address;
      std::uint32_t count = 0;
      return ReadStructure(ctx, descriptor, &object, true, &count);
    }
    default:
      return ReadValueField(ctx, address, row);
  }
}

result_t DescriptorWalker::ReadPolymorphic(WalkContext& ctx, AnyObject& holder,
                                           const FieldDescriptor& row) {
  void* object = holder.object;
  const SerializationDescriptor* descriptor = holder.object ? holder.descriptor : nullptr;
  const result_t r = ReadObject(ctx, row, &object, &descriptor, ObjectMode::kByPointer);
  if (object != holder.object) {
    // Replaced or removed: the old object goes (through its holder, when it
    // has one), a new one is held with the walker's allocator.
    ReleaseObject(holder);
    if (object) {
      holder.object = object;
      holder.descriptor = descriptor;
      holder.holder = allocator_.get();
      holder.holder->AddRef();
    }
  }
  return r;
}

result_t DescriptorWalker::WriteValueField(WalkContext& ctx, const void* address,
                                           const FieldDescriptor& row) {
  const std::uint32_t type = row.type;
  if (type == type_codes::kSkip) return results::kFalse;
  if (type == type_codes::kVariant)
    return WriteVariantField(ctx, *static_cast<const Variant*>(address), row);
  if (type >= type_codes::kLimit) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kMethodNotFound;
  }
  const std::uint32_t tag = type_codes::VariantTagOf(type);
  if (tag == tags::kEmpty || tag == tags::kNull) return results::kInvalidType;
  void* target = const_cast<void*>(address);
  if (tag == tags::kBool) {
    // Any non-zero byte is true; the form gets a proper bool.
    const Variant value = Variant::Of<tags::kBool>(*Bytes(address) != 0);
    return WriteValue(ctx, {row.name}, type, value, &row);
  }
  // Bytes with the container bit are a byte vector, with the array bit alone
  // the field's own bytes (both bits: a vector, whose element handler only
  // describes it).
  if (type == type_codes::kByte && (row.flags & kFixedArray) && !(row.flags & kContainer)) {
    Variant value;
    value.Reset(tags::kByteRange);
    *value.Get<tags::kByteRange>() = ByteRange{Bytes(target), Bytes(target) + row.size};
    return WriteValue(ctx, {row.name}, type, value, &row);
  }
  const bool bytes = type == type_codes::kByte && (row.flags & kContainer);
  const Variant value =
      Variant::MakeReference(bytes ? tags::kByteVectorReference : tag + tags::kReference, target);
  return WriteValue(ctx, {row.name}, type, value, &row);
}

result_t DescriptorWalker::ReadValueField(WalkContext& ctx, void* address,
                                          const FieldDescriptor& row) {
  const std::uint32_t type = row.type;
  if (type == type_codes::kSkip) return results::kFalse;
  if (type == type_codes::kVariant)
    return ReadVariantField(ctx, *static_cast<Variant*>(address), row);
  if (type >= type_codes::kLimit) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kMethodNotFound;
  }
  const std::uint32_t tag = type_codes::VariantTagOf(type);
  if (tag == tags::kEmpty || tag == tags::kNull) return results::kInvalidType;
  if (type == type_codes::kByte && (row.flags & kFixedArray) && !(row.flags & kContainer)) {
    Variant value;
    value.Reset(tags::kByteRange);
    *value.Get<tags::kByteRange>() = ByteRange{Bytes(address), Bytes(address) + row.size};
    return ReadValue(ctx, {row.name}, type, value, &row);
  }
  // A bool field is a C++ bool: storing through it writes 0 or 1.
  const bool bytes = type == type_codes::kByte && (row.flags & kContainer);
  Variant value =
      Variant::MakeReference(bytes ? tags::kByteVectorReference : tag + tags::kReference, address);
  return ReadValue(ctx, {row.name}, type, value, &row);
}

result_t DescriptorWalker::WriteVariantField(WalkContext& ctx, const Variant& value,
                                             const FieldDescriptor& row) {
  const std::uint32_t tag = value.value_tag();
  // Interfaces and caller memory have no stored form.
  if (tag == tags::kInterface) return results::kNotSupported;
  if (tag == tags::kByteRange || !tags::IsValid(tag)) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kNotSupported;
  }
  if (result_t r =
          WriteValue(ctx, {row.name, "_type"}, row.type, Variant::Of<tags::kUInt32>(tag), &row);
      Failed(r))
    return r;
  if (tag == tags::kEmpty || tag == tags::kNull) return results::kOk;
  if (tag == tags::kObject) {
    FieldDescriptor copy = row;
    copy.name = "value";
    copy.type = 0;
    copy.flags = kKindPolymorphic;
    return WriteByKind(ctx, value.Value<tags::kObject>(), copy);
  }
  return WriteValue(ctx, {row.name}, row.type, value, &row);
}

result_t DescriptorWalker::ReadVariantField(WalkContext& ctx, Variant& value,
                                            const FieldDescriptor& row) {
  std::uint32_t tag = 0;
  Variant stored = Variant::Reference<tags::kUInt32>(&tag);
  if (result_t r = ReadValue(ctx, {row.name, "_type"}, row.type, stored, &row); Failed(r)) return r;
  if (tag == tags::kInterface) return results::kNotSupported;
  // Other tags are never written: such data is not ours.
  const bool readable = tag <= tags::kObject || tag == tags::kByteVector;
  if (!readable || tag == tags::kByteRange) return results::kUnspecified;
  value.Reset(tag);
  if (tag == tags::kEmpty || tag == tags::kNull) return results::kOk;
  if (tag == tags::kObject) {
    FieldDescriptor copy = row;
    copy.name = "value";
    copy.type = 0;
    copy.flags = kKindPolymorphic;
    return ReadPolymorphic(ctx, *value.Get<tags::kObject>(), copy);
  }
  return ReadValue(ctx, {row.name}, row.type, value, &row);
}

}  // namespace zun::serialization
