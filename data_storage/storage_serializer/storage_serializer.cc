#include "data_storage/storage_serializer/storage_serializer.h"

#include <cstring>

#include "zun/rtl/wide_utf8.h"
#include "data_storage/storage_serializer/storage_deserialization_error.h"
#include "platform/check/internal_check.h"
#include "serialization/source/serializer_error_record.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/serialization/type_codes.h"
#include "zun/serialization/value_types.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;
using namespace field_flags;
using Node = InterfacePtr<IStorageNode>;

constexpr char kSourceFile[] = "source/storage_serializer";
constexpr char kTracePrefix[] = "StorageSerializer: ";
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// What any of the storages answers for a node or value that is not there.
bool IsMissing(result_t r) noexcept {
  return r == results::kFileNotFound || r == results::kPathNotFound || r == results::kNotFound;
}

// "0000", "0001", ... "10000": the index in four digits or more.
std::string IndexName(std::uint32_t index) {
  std::string digits = std::to_string(index);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

std::string JoinName(const char* base, const char* suffix) {
  std::string name(base ? base : "");
  if (suffix) name += suffix;
  return name;
}

// The child `name`, made when there is none.
result_t OpenOrAdd(IStorageNode* node, const std::string& name, Node& child) {
  const result_t r = node->GetNode(name.c_str(), child.Out());
  if (Succeeded(r)) return r;
  if (!IsMissing(r)) return r;
  return node->AddNode(name.c_str(), child.Out());
}

// A fresh child `name`: what an earlier write left there goes first.
result_t Renew(IStorageNode* node, const std::string& name, Node& child) {
  Node old;
  const result_t found = node->GetNode(name.c_str(), old.Out());
  if (Succeeded(found)) {
    old.reset();
    if (result_t r = node->RemoveNode(name.c_str()); Failed(r)) return r;
  } else if (!IsMissing(found)) {
    return found;
  }
  return node->AddNode(name.c_str(), child.Out());
}

result_t ChildName(IStorageNode* node, std::uint32_t index, std::string& name) {
  std::uint32_t size = 0;
  if (result_t r = node->GetNodeName(index, nullptr, &size); Failed(r)) return r;
  std::string buffer(size + 1, '\0');
  std::uint32_t room = static_cast<std::uint32_t>(buffer.size());
  if (result_t r = node->GetNodeName(index, buffer.data(), &room); Failed(r)) return r;
  name.assign(buffer.c_str());
  return results::kOk;
}

// Keys become node names only when every storage keeps them as they are:
// a letter first, then letters, digits and "_-.:" (or UTF-8), and not the
// prefix the XML storage gives names that begin otherwise.
bool IsPlainKey(const std::string& key) noexcept {
  if (key.empty() || key.compare(0, 5, "item_") == 0) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(key.front())) return false;
  for (const char c : key) {
    const bool ok = letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
                    c == ':' || static_cast<unsigned char>(c) >= 0x80;
    if (!ok) return false;
  }
  return true;
}

bool IsStructureElement(const FieldDescriptor& row) noexcept {
  const std::uint32_t kind = row.kind();
  return row.value_operations || kind == kKindNested || kind == kKindStructure ||
         kind == kKindObjectById || kind == kKindPolymorphic;
}

}  // namespace

// What one call shares across its contexts.
struct StorageSerializer::Call {
  bool reading = false;
  bool collect_errors = false;
  const SerializationDescriptor* descriptor = nullptr;
  InterfacePtr<StorageDeserializationError> read_errors;
  InterfacePtr<serialization::SerializerErrorRecord> write_errors;
};

// One node level of a walk.
struct StorageSerializer::Context : serialization::WalkContext {
  IStorageNode* node = nullptr;
  Call* call = nullptr;
  // Write fields marked as key as values too.
  bool key_values = true;
  // Inside an array: the element's name, and on reading its child's
  // position.
  const char* element_name = nullptr;
  std::uint32_t child_index = kNone;
  // A null pointer element of a vector is left out, not stored empty.
  bool leave_out_null = false;
  // The name of a node named by its structure's key, for reading the key.
  const std::string* key_name = nullptr;
  // Set for the rest of an array once an element is named by its index, so
  // that one array node never mixes keys after positions.
  bool* index_names = nullptr;
  // Set on an element's context when its key names a node the array already
  // has: the array is then not written at all.
  bool repeated_key = false;
  // While an array is read: its node, and whether its elements are nodes.
  IStorageNode* array = nullptr;
  bool structure_elements = false;
};

StorageSerializer::StorageSerializer(IServiceLocator* locator, IMetaInfoRegistry* source,
                                     bool use_registry)
    : ServiceObject(locator), DescriptorWalker(locator, source, use_registry) {}

StorageSerializer::~StorageSerializer() = default;

StorageSerializer::Context StorageSerializer::ChildContext(Context& parent, IStorageNode* child) {
  Context ctx;
  ctx.parent = &parent;
  ctx.no_id = parent.no_id;
  ctx.strict = parent.strict;
  ctx.depth = parent.depth;
  ctx.node = child;
  ctx.call = parent.call;
  return ctx;
}

// ---- Calls ----

result_t StorageSerializer::Serialize(const ObjectRef& object, IStorageNode* node) noexcept {
  return Serialize(object, node, 0, nullptr);
}

result_t StorageSerializer::Serialize(IStorageNode* node, const void* object,
                                      const SerializationDescriptor* descriptor) noexcept {
  return Serialize(ObjectRef{object, descriptor}, node, 0, nullptr);
}

result_t StorageSerializer::Deserialize(AnyObject* object, IStorageNode* node) noexcept {
  return Deserialize(object, node, 0, nullptr);
}

result_t StorageSerializer::Deserialize(IStorageNode* node, void* object,
                                        const SerializationDescriptor* descriptor) noexcept {
  return Guarded(tracer(), kTracePrefix, [&] {
    if (!object) throw CheckFailedException(kSourceFile, __LINE__);
    AnyObject target{object, descriptor, nullptr};
    return DeserializeCall(&target, node, 0, nullptr);
  });
}

result_t StorageSerializer::Serialize(const ObjectRef& object, IStorageNode* node,
                                      std::uint32_t flags, ISerializerError** error) noexcept {
  if (error) *error = nullptr;
  return Guarded(tracer(), kTracePrefix, [&] { return SerializeCall(object, node, flags, error); });
}

result_t StorageSerializer::Deserialize(AnyObject* object, IStorageNode* node, std::uint32_t flags,
                                        ISerializerError** error) noexcept {
  if (error) *error = nullptr;
  return Guarded(tracer(), kTracePrefix,
                 [&] { return DeserializeCall(object, node, flags, error); });
}

result_t StorageSerializer::SerializeCall(const ObjectRef& object, IStorageNode* node,
                                          std::uint32_t flags, ISerializerError** error) {
  if (!node || !object.object) throw CheckFailedException(kSourceFile, __LINE__);
  Call call;
  call.collect_errors = error != nullptr;
  call.descriptor = object.descriptor;
  if (!object.descriptor) {
    HandOutErrors(call, node, results::kInvalidArgument, error);
    return results::kInvalidArgument;
  }
  Context ctx;
  ctx.node = node;
  ctx.call = &call;
  ctx.no_id = (flags & storage_serializer_flags::kNoId) != 0;
  const result_t r = DescriptorWalker::Serialize(ctx, object.object, object.descriptor);
  if (Failed(r)) HandOutErrors(call, node, r, error);
  return r;
}

result_t StorageSerializer::DeserializeCall(AnyObject* object, IStorageNode* node,
                                            std::uint32_t flags, ISerializerError** error) {
  if (!node || !object) throw CheckFailedException(kSourceFile, __LINE__);
  Call call;
  call.reading = true;
  call.collect_errors = error != nullptr;
  call.descriptor = object->descriptor;
  // Reading into an object whose type the caller does not say would let the
  // data choose what the memory is.
  if (object->object && !object->descriptor) {
    HandOutErrors(call, node, results::kInvalidArgument, error);
    return results::kInvalidArgument;
  }
  Context ctx;
  ctx.node = node;
  ctx.call = &call;
  ctx.no_id = (flags & storage_serializer_flags::kNoId) != 0;
  ctx.strict = (flags & storage_serializer_flags::kStrict) != 0;
  const result_t r = DeserializeInto(ctx, *object);
  if (Failed(r)) HandOutErrors(call, node, r, error);
  return r;
}

void StorageSerializer::HandOutErrors(Call& call, IStorageNode* node, result_t result,
                                      ISerializerError** error) noexcept {
  if (!error) return;
  *error = nullptr;
  if (call.reading) {
    if (!call.read_errors) {
      StorageDeserializationError* record = nullptr;
      if (Failed(::zun::CreateObject(locator(), &record, node, result, call.descriptor,
                                     static_cast<const FieldDescriptor*>(nullptr), kNone)))
        return;
      call.read_errors = InterfacePtr<StorageDeserializationError>::Adopt(record);
    }
    *error = static_cast<ISerializerError*>(call.read_errors.Detach());
    return;
  }
  if (!call.write_errors) {
    serialization::SerializerErrorRecord* record = nullptr;
    if (Failed(::zun::CreateObject(locator(), &record, result, call.descriptor,
                                   static_cast<const FieldDescriptor*>(nullptr), kNone)))
      return;
    call.write_errors = InterfacePtr<serialization::SerializerErrorRecord>::Adopt(record);
  }
  *error = static_cast<ISerializerError*>(call.write_errors.Detach());
}

void StorageSerializer::OnFieldError(WalkContext& ctx, const SerializationDescriptor* descriptor,
                                     const FieldDescriptor& row, result_t result) {
  Context& c = static_cast<Context&>(ctx);
  Call& call = *c.call;
  if (!call.collect_errors) return;
  if (call.reading) {
    StorageDeserializationError* record = nullptr;
    if (Failed(::zun::CreateObject(locator(), &record, c.node, result, descriptor, &row,
                                   ctx.element_index)))
      return;
    serialization::AppendToChain(call.read_errors, record);
    return;
  }
  serialization::SerializerErrorRecord* record = nullptr;
  if (Failed(::zun::CreateObject(locator(), &record, result, descriptor, &row, ctx.element_index)))
    return;
  serialization::AppendToChain(call.write_errors, record);
}

result_t StorageSerializer::EndStructureRead(WalkContext& ctx, bool, result_t result) {
  // Whatever the node lacks keeps the value it had.
  if (!ctx.strict && IsMissing(result)) return results::kOk;
  return result;
}

// ---- Values ----

result_t StorageSerializer::WriteValue(WalkContext& ctx, FieldName name, std::uint32_t,
                                       const Variant& value, const FieldDescriptor* row) {
  Context& c = static_cast<Context&>(ctx);
  if (row && (row->flags & kKey) && !c.key_values) return results::kOk;
  const std::string stored = JoinName(c.element_name ? c.element_name : name.base, name.suffix);
  // The third argument is the storage's formatter, not the row's hint: the
  // storages' own text forms serve every field.
  return c.node->SetValue(stored.c_str(), value, nullptr);
}

result_t StorageSerializer::ReadValue(WalkContext& ctx, FieldName name, std::uint32_t,
                                      Variant& value, const FieldDescriptor* row) {
  Context& c = static_cast<Context&>(ctx);
  const std::string stored = JoinName(c.element_name ? c.element_name : name.base, name.suffix);
  const result_t r = c.node->GetValue(stored.c_str(), &value, nullptr);
  // The key of a node named by it comes from the name, unless it was stored
  // as a value too.
  if (IsMissing(r) && row && (row->flags & kKey) && c.key_name && !name.suffix) {
    if (wstring_t* wide = value.Value<tags::kWideString>()) {
      Utf8ToWideLenient(*c.key_name, *wide);
      return results::kOk;
    }
    if (string_t* narrow = value.Value<tags::kString>()) {
      narrow->assign(c.key_name->c_str());
      return results::kOk;
    }
  }
  return r;
}

// ---- Objects ----

bool StorageSerializer::KeyName(const void* object, const SerializationDescriptor* descriptor,
                                std::string& name) const {
  const FieldDescriptor* key = descriptor ? FindKeyField(descriptor) : nullptr;
  if (!key || !object) return false;
  const auto* field = static_cast<const std::uint8_t*>(object) + key->offset;
  std::string text;
  if (key->type == type_codes::kWideString) {
    string_t utf8;
    AppendUtf8(reinterpret_cast<const wstring_t*>(field)->view(), utf8);
    text.assign(utf8.data(), utf8.size());
  } else if (key->type == type_codes::kString || key->type == type_codes::kStringAlt) {
    const string_t* narrow = reinterpret_cast<const string_t*>(field);
    text.assign(narrow->data(), narrow->size());
  } else {
    return false;
  }
  if (!IsPlainKey(text)) return false;
  name = std::move(text);
  return true;
}

result_t StorageSerializer::WriteObject(WalkContext& ctx, const FieldDescriptor& row,
                                        const void* object,
                                        const SerializationDescriptor* descriptor,
                                        ObjectMode mode) {
  Context& c = static_cast<Context&>(ctx);
  if (mode == ObjectMode::kNested && (!object || !descriptor)) return results::kInvalidArgument;
  const bool element = c.element_name != nullptr;
  if (element && !object && c.leave_out_null) return results::kOk;
  std::string name;
  const bool keyed =
      element && !(c.index_names && *c.index_names) && KeyName(object, descriptor, name);
  if (!keyed) name = element ? c.element_name : row.name;
  if (element && !keyed && c.index_names) *c.index_names = true;
  if (keyed) {
    // Two elements with one key would land in one node (a storage that opens
    // what it is asked to add) or in two that other readers collapse; keys
    // count as the same when the array node itself takes them as the same.
    Node existing;
    const result_t found = c.node->GetNode(name.c_str(), existing.Out());
    if (Succeeded(found)) {
      c.repeated_key = true;
      ZUN_TRACE_ERROR(tracer()) << kTracePrefix << "the key \"" << name
                                << "\" repeats in an array; the array is not written";
      return results::kFound;
    }
    if (!IsMissing(found)) return found;
  }
  Node child;
  // A nested structure is rewritten in place; an object may change its type
  // or go, so its node starts afresh; elements go into a new array node.
  const result_t opened = element                       ? c.node->AddNode(name.c_str(), child.Out())
                          : mode == ObjectMode::kNested ? OpenOrAdd(c.node, name, child)
                                                        : Renew(c.node, name, child);
  if (Failed(opened)) return opened;
  if (!object) return results::kOk;
  Context inner = ChildContext(c, child.get());
  inner.key_values = !keyed;
  return DescriptorWalker::Serialize(inner, object, descriptor);
}

result_t StorageSerializer::ReadByPointer(Context& parent, IStorageNode* child,
                                          const std::string& child_name, const FieldDescriptor& row,
                                          void** object,
                                          const SerializationDescriptor** descriptor) {
  Context inner = ChildContext(parent, child);
  Variant id = Variant::Of<tags::kUInt32>(0);
  const result_t read = child->GetValue("unique_id", &id, nullptr);
  if (IsMissing(read)) {
    std::uint32_t values = 0, nodes = 0;
    if (Succeeded(child->GetValuesCount(&values)) && Succeeded(child->GetNodesCount(&nodes)) &&
        values == 0 && nodes == 0) {
      *object = nullptr;  // stored as absent
      return results::kOk;
    }
    // Stored without ids: only an object that is there can be read.
    if (!*object || !*descriptor) return read;
    return DescriptorWalker::Deserialize(inner, object, descriptor);
  }
  if (Failed(read)) return read;
  const SerializationDescriptor* stored = nullptr;
  if (Failed(Resolve(*id.Value<tags::kUInt32>(), &stored))) return results::kNotFound;
  // The data may not make a field hold an object of a type it cannot hold.
  if (!IsKindOf(stored, row.type)) return results::kInvalidType;
  if (parent.element_name && FindKeyField(stored)) inner.key_name = &child_name;
  void* target = (*object && *descriptor && (*descriptor)->id == stored->id) ? *object : nullptr;
  const SerializationDescriptor* d = stored;
  const result_t r = DescriptorWalker::Deserialize(inner, &target, &d);
  if (target != *object) {
    if (Succeeded(r)) {
      *object = target;
      *descriptor = d;
    } else if (target) {
      d->operations->destroy(target);
      walker_allocator()->Free(target);
    }
  }
  return r;
}

result_t StorageSerializer::ReadObject(WalkContext& ctx, const FieldDescriptor& row, void** object,
                                       const SerializationDescriptor** descriptor,
                                       ObjectMode mode) {
  Context& c = static_cast<Context&>(ctx);
  Node child;
  std::string child_name;
  if (c.child_index != kNone) {
    if (result_t r = c.node->GetNode(c.child_index, child.Out()); Failed(r)) return r;
    if (result_t r = ChildName(c.node, c.child_index, child_name); Failed(r)) return r;
  } else {
    child_name = row.name ? row.name : "";
    if (result_t r = c.node->GetNode(child_name.c_str(), child.Out()); Failed(r)) return r;
  }
  if (mode == ObjectMode::kByPointer)
    return ReadByPointer(c, child.get(), child_name, row, object, descriptor);
  if (!*object || !*descriptor) return results::kInvalidArgument;
  Context inner = ChildContext(c, child.get());
  if (c.child_index != kNone && FindKeyField(*descriptor)) inner.key_name = &child_name;
  return DescriptorWalker::Deserialize(inner, object, descriptor);
}

// ---- Arrays ----

result_t StorageSerializer::WriteArray(WalkContext& ctx, const void* address,
                                       const FieldDescriptor& row) {
  Context& c = static_cast<Context&>(ctx);
  void* container = const_cast<void*>(address);
  std::uint32_t count = 0, element_size = 0;
  if (result_t r = row.container->get_count(container, &count); Failed(r)) return r;
  if (result_t r = row.container->element_size(&element_size); Failed(r)) return r;
  Node array;
  const char* array_name = c.element_name ? c.element_name : row.name;
  if (result_t r = Renew(c.node, array_name, array); Failed(r)) return r;
  const FieldDescriptor element = ElementRow(row, element_size);
  bool index_names = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    void* item = nullptr;
    if (Failed(row.container->get_element(container, i, &item))) break;
    const std::string name = IndexName(i);
    Context inner = ChildContext(c, array.get());
    inner.element_name = name.c_str();
    inner.element_index = i;
    inner.leave_out_null = (row.flags & kFixedArray) == 0;
    inner.index_names = &index_names;
    result_t r = WriteFieldAt(inner, item, element);
    if (r == results::kMethodNotFound) r = results::kOk;
    if (Failed(r)) {
      ctx.element_index = i;
      if (inner.repeated_key) {
        // The elements before the repeat go with their array node.
        array.reset();
        c.node->RemoveNode(array_name);
      }
      return r;
    }
  }
  return results::kOk;
}

result_t StorageSerializer::ReadArray(WalkContext& ctx, void* address, const FieldDescriptor& row) {
  Context& c = static_cast<Context&>(ctx);
  Node array;
  const std::string name = c.element_name ? c.element_name : row.name;
  if (result_t r = c.node->GetNode(name.c_str(), array.Out()); Failed(r)) return r;
  const bool structures = IsStructureElement(row);
  std::uint32_t count = 0;
  if (result_t r = structures ? array->GetNodesCount(&count) : array->GetValuesCount(&count);
      Failed(r))
    return r;
  // Values: an empty node leaves the container as it was.
  if (count == 0 && !structures) return results::kOk;
  IStorageNode* const outer_array = c.array;
  const bool outer_structures = c.structure_elements;
  c.array = array.get();
  c.structure_elements = structures;
  const result_t r = ReadElements(ctx, address, row, count);
  c.array = outer_array;
  c.structure_elements = outer_structures;
  return r;
}

result_t StorageSerializer::ReadElement(WalkContext& ctx, void* item,
                                        const FieldDescriptor& element, std::uint32_t index) {
  Context& c = static_cast<Context&>(ctx);
  const std::string element_name = IndexName(index);
  Context inner = ChildContext(c, c.array);
  inner.element_name = element_name.c_str();
  inner.element_index = index;
  if (c.structure_elements) inner.child_index = index;
  return ReadFieldAt(inner, item, element);
}

// ---- Values with their own text form ----

result_t StorageSerializer::WriteOwnValue(WalkContext& ctx, const void* address,
                                          const FieldDescriptor& row) {
  Context& c = static_cast<Context&>(ctx);
  if (row.value_operations->version < 2) return results::kNotImplemented;
  // A container of such values is an array of nodes, one per value.
  if ((row.flags & (kContainer | kFixedArray)) && row.container)
    return WriteArray(ctx, address, row);
  const std::string name = c.element_name ? c.element_name : (row.name ? row.name : "");
  Node child;
  IStorageNode* target = c.node;
  if (!name.empty()) {
    const result_t r = c.element_name ? c.node->AddNode(name.c_str(), child.Out())
                                      : OpenOrAdd(c.node, name, child);
    if (Failed(r)) return r;
    target = child.get();
  }
  Variant text;
  if (result_t r = WriteValueText(*row.value_operations, address, text); Failed(r)) return r;
  return target->SetValue("value", text, nullptr);
}

result_t StorageSerializer::ReadOwnValue(WalkContext& ctx, void* address,
                                         const FieldDescriptor& row) {
  Context& c = static_cast<Context&>(ctx);
  if (row.value_operations->version < 2) return results::kNotImplemented;
  if ((row.flags & (kContainer | kFixedArray)) && row.container)
    return ReadArray(ctx, address, row);
  Node child;
  IStorageNode* source = c.node;
  if (c.child_index != kNone) {
    if (result_t r = c.node->GetNode(c.child_index, child.Out()); Failed(r)) return r;
    source = child.get();
  } else if (row.name && *row.name) {
    if (result_t r = c.node->GetNode(row.name, child.Out()); Failed(r)) return r;
    source = child.get();
  }
  Variant text = Variant::Of<tags::kString>(string_t());
  if (result_t r = source->GetValue("value", &text, nullptr); Failed(r)) return r;
  return ReadValueText(*row.value_operations, text, address);
}

}  // namespace zun::data_storage
