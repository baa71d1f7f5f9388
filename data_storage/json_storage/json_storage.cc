/*
 * Presents a JSON tree as storage nodes that can be browsed, changed and flushed back to the
 * medium they came from. Each node holds the address of a slot in the tree, and children reach the
 * shared JsonDocument through their root. Operations on members first pass through Value, which
 * rejects nodes whose slot is gone, and then look up or create the member; the node-returning ones
 * end in NewChild. Whatever destroys a part of the tree must call Invalidate before doing so,
 * because nodes over that part would otherwise keep dangling slots. An Init call has to come first
 * on a root, and a flush always writes the whole document.
 */
#include "data_storage/json_storage/json_storage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data_storage/json/json_array.h"
#include "data_storage/json/json_object.h"
#include "data_storage/json/json_parser.h"
#include "data_storage/json/json_scalar.h"
#include "data_storage/json/json_sink.h"
#include "data_storage/json/json_writer.h"
#include "data_storage/json_storage/json_value_text.h"
#include "data_storage/storage_node/file_replace.h"
#include "data_storage/storage_node/name_buffer.h"
#include "data_storage/storage_node/stream_text.h"
#include "zun/rtl/wide_utf8.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/check_trace.h"

namespace zun::data_storage {

using json::ChildKind;
using json::JsonSlot;
using json::JsonValue;

// The root's document: the top value, the medium and the nodes made from it.
struct JsonDocument {
  explicit JsonDocument(IAllocator* allocator) noexcept : file(allocator) {}
  ~JsonDocument() {
    // The tree hangs from a plain pointer, so it has to be destroyed by hand.
    if (top) top->Destroy();
  }

  // Null stands for a document without content yet: the first name added to the root decides
  // between object and array, and a flush before that writes an empty object.
  JsonSlot top = nullptr;
  JsonStorageOptions options;
  InterfacePtr<IIO> stream;  // output, unless read-only
  wstring_t file;            // output when not empty
  string_t* narrow = nullptr;
  wstring_t* wide = nullptr;
  bool auto_flush = false;
  bool modified = false;
  // Child node objects alive, so that a removal can mark those it orphans.
  std::vector<JsonStorage*> nodes;
};

namespace {

constexpr char kSourceFile[] = "source\\json_storage";
// Capacity of the first attempt at formatting a value; later attempts use the size the formatter
// asks for.
constexpr std::uint32_t kFormatBuffer = 255;
// A formatter that keeps asking for more is not followed for ever.
constexpr int kFormatAttempts = 8;

// Tells whether a first name makes its node an array: 0 and 0000 do, while 0001 and the empty name
// do not.
bool IsZeros(std::string_view name) noexcept {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c == '0'; });
}

// "0003": the position as a name, as the model writes it.
void AppendPosition(std::uint32_t position, string_t& out) {
  // Ten digits are enough for the largest 32-bit position. They are produced last digit first and
  // therefore copied out backwards: 12 is stored as 2, 1, gets two zeros in front and becomes
  // 0012. The do loop yields one digit even for 0, and positions of five or more digits get no
  // padding.
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + position % 10);
    position /= 10;
  } while (position != 0);
  for (int i = n; i < 4; ++i) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

JsonStorage::JsonStorage(IServiceLocator* locator)
    : ServiceObject(locator), slot_(nullptr), path_(allocator()), depth_(1) {
  // The document lives on the heap, so the address of its top slot, taken next, stays the same for
  // the life of the root.
  document_ = std::make_unique<JsonDocument>(allocator());
  slot_ = &document_->top;
}

// The slot is kept as a bare address, so a child depends on its container leaving slots in place
// while siblings come and go. Registering in the document's list lets Invalidate find this node,
// and the destructor takes the entry out again.
JsonStorage::JsonStorage(IServiceLocator* locator, JsonStorage* root, JsonSlot* slot, string_t path,
                         std::uint32_t depth)
    : ServiceObject(locator), root_(root), slot_(slot), path_(std::move(path)), depth_(depth) {
  root_->document_->nodes.push_back(this);
}

JsonStorage::~JsonStorage() {
  // The root reference is a member and is released only after this body, so the list is still
  // there to be edited even when this child is the last to hold the root.
  if (root_) {
    auto& nodes = root_->document_->nodes;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), this), nodes.end());
    return;
  }
  // A destructor has no way to report a failure, so the result is dropped; a caller who needs to
  // know must call Flush first. The tree still exists here, since document_ is destroyed after the
  // body.
  if (document_ && document_->auto_flush && document_->modified) (void)FlushDocument();
}

JsonDocument& JsonStorage::document() noexcept { return *root()->document_; }

bool JsonStorage::modified() const noexcept {
  // The cast is needed only because root() and document() are not const; nothing is changed.
  return const_cast<JsonStorage*>(this)->document().modified;
}

// ---- Initialisation ----

void JsonStorage::SetUp(const Medium& medium, bool read_only, const JsonStorageOptions* options,
                        bool auto_flush) {
  JsonDocument& doc = *document_;
  if (options) doc.options = *options;
  // A read-only document keeps no output at all, so automatic flushing is off and an explicit
  // Flush answers kInvalidState.
  doc.auto_flush = auto_flush && !read_only;
  if (read_only) return;
  doc.stream.Assign(medium.stream);
  // The file name is copied, whereas the two string pointers below are merely borrowed from the
  // caller.
  if (medium.file) doc.file.assign(medium.file);
  doc.narrow = medium.narrow;
  doc.wide = medium.wide;
}

result_t JsonStorage::InitNew(const Medium& medium, const JsonStorageOptions* options,
                              bool auto_flush) {
  // Accepts only a root that has no tree yet; a child has no document_ of its own.
  if (!ZUN_INTERNAL_CHECK(document_ && !document_->top && !root_)) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    SetUp(medium, false, options, auto_flush);
    // Marks the document even though nothing was added, so an automatic flush still writes an
    // empty object to the medium.
    document_->modified = true;
    return results::kOk;
  });
}

result_t JsonStorage::InitOpen(const Medium& medium, bool read_only,
                               const JsonStorageOptions* options, bool auto_flush) {
  if (!ZUN_INTERNAL_CHECK(document_ && !document_->top && !root_)) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    string_t text(allocator());
    // The first medium that is set supplies the input, in the order stream, file, narrow, wide.
    // All of them end up as one UTF-8 text for the parser.
    if (medium.stream) {
      if (result_t r = ReadStreamToEnd(medium.stream, text); Failed(r)) return r;
    } else if (medium.file) {
      const result_t r = ReadFileContent(medium.file, text);
      if (r == results::kFileNotFound && !read_only) {
        SetUp(medium, read_only, options, auto_flush);
        document_->modified = true;
        return results::kOk;
      }
      if (Failed(r)) return r;
    } else if (medium.narrow) {
      text.assign(medium.narrow->view());
    } else if (medium.wide) {
      AppendUtf8(medium.wide->view(), text);
    } else {
      return results::kInvalidArgument;
    }
    // Parsing comes before SetUp, so a text that is refused leaves the root without output and
    // without automatic flushing, and its destructor cannot overwrite the source.
    if (result_t r = ParseInto(text.view()); Failed(r)) return r;
    SetUp(medium, read_only, options, auto_flush);
    return results::kOk;
  });
}

result_t JsonStorage::ParseInto(std::string_view text) noexcept {
  JsonSlot top = nullptr;
  if (result_t r = json::ParseJson(text, allocator(), &top); Failed(r)) return r;
  // The root has to be a container, so a text such as 42 is refused. The parsed scalar has no
  // owner at this point and is destroyed here.
  if (!top || top->type() == JsonValue::Type::kScalar) {
    if (top) top->Destroy();
    return results::kUnexpected;
  }
  document_->top = top;
  return results::kOk;
}

// ---- Nodes ----

result_t JsonStorage::Value(JsonValue** value) noexcept {
  *value = nullptr;
  // This test must precede the read of *slot_, because the slot of an invalid node may lie in
  // freed memory.
  if (!valid_) return results::kInvalidState;
  JsonValue* v = *slot_;
  // A node always stands for a null, object or array member; anything else
  // means its member was replaced behind it.
  if (v && v->type() == JsonValue::Type::kScalar) return results::kInvalidState;
  *value = v;
  // Success with a null value means the node has no kind yet, so callers have to test the pointer
  // as well as the result.
  return results::kOk;
}

// The first name fixes the kind for good: 0000 makes an array, while title or 0001 makes an
// object. A node that already has a value is left alone, and for it the empty name is not refused
// here.
result_t JsonStorage::MakeKind(std::string_view name, JsonValue** value) noexcept {
  if (*value) return results::kOk;
  if (name.empty()) return results::kInvalidArgument;
  // A value goes into the memory of the document it joins.
  const json::JsonMemory memory =
      document().top ? document().top->memory() : json::JsonMemory(allocator());
  JsonValue* made = nullptr;
  if (IsZeros(name)) {
    made = json::JsonArray::Create(memory);
  } else {
    made = json::JsonObject::Create(memory);
  }
  // The slot is still null on this path, so a later call can try again.
  if (!made) return results::kOutOfMemory;
  *slot_ = made;
  *value = made;
  return results::kOk;
}

result_t JsonStorage::NewChild(JsonSlot* slot, std::string_view name,
                               IStorageNode** node) noexcept {
  return Guarded(tracer(), nullptr, [&] {
    // Builds the dotted path from the root. Position 3 in an array whose path is a.list becomes
    // a.list.0003, and members of the root get no leading dot because the root's path is empty.
    // The caller must have found or added the slot already, since this node's own value is read
    // without a null check.
    string_t path(path_);
    if (!path.empty()) path.push_back('.');
    std::uint32_t position = 0;
    if ((*slot_)->type() == JsonValue::Type::kArray &&
        Succeeded(json::JsonArray::ParsePosition(name, position))) {
      AppendPosition(position, path);
    } else {
      path.append(name);
    }
    JsonStorage* child = nullptr;
    // The child refers to the root rather than to this node, so the parent node object may be
    // released before it.
    if (result_t r = CreateObject(locator(), &child, root(), slot, std::move(path), depth_ + 1);
        Failed(r))
      return r;
    *node = child;
    return results::kOk;
  });
}

template <class Use>
result_t JsonStorage::WithChildAt(std::uint32_t index, ChildKind kind, Use use) noexcept {
  JsonValue* value = nullptr;
  if (result_t r = Value(&value); Failed(r)) return r;
  if (!value) return results::kNotFound;
  return Guarded(tracer(), nullptr, [&] {
    // The name may point into this buffer, so use has to finish with it before it returns.
    string_t name_buffer(allocator());
    std::string_view name;
    JsonSlot* slot = nullptr;
    if (value->GetChildAt(index, kind, &name_buffer, &name, &slot) != results::kOk)
      return results::kNotFound;
    return use(name, slot);
  });
}

// A member of the other kind counts as absent: asking for node a in {"a":1} gives kNotFound.
// ReadScalar relies on this filter when it takes the slot to hold a scalar. The slot is read only
// after GetChild has answered kOk.
result_t JsonStorage::FindChild(const char* name, ChildKind kind, JsonSlot** slot) noexcept {
  JsonValue* value = nullptr;
  if (result_t r = Value(&value); Failed(r)) return r;
  if (!value || value->GetChild(name, slot) != results::kOk ||
      json::IsNodeKind(**slot) != (kind == ChildKind::kNode))
    return results::kNotFound;
  return results::kOk;
}

result_t JsonStorage::CountChildren(ChildKind kind, std::uint32_t* count) noexcept {
  if (!count) return results::kInvalidArgument;
  *count = 0;
  JsonValue* value = nullptr;
  if (result_t r = Value(&value); Failed(r)) return r;
  // A node that has no kind yet reports zero children and success.
  return value ? value->CountChildren(count, kind) : results::kOk;
}

// Must run while the values under the slot still exist, because it walks through them. Nodes are
// matched by slot address, so several node objects over the same member are all marked.
void JsonStorage::Invalidate(JsonSlot* slot) noexcept {
  JsonDocument& doc = document();
  if (doc.nodes.empty()) return;
  try {
    std::vector<JsonSlot*> below;
    // An explicit stack replaces recursion. Each slot is recorded before its value is examined, so
    // null members are covered too.
    std::vector<JsonSlot*> pending{slot};
    while (!pending.empty()) {
      JsonSlot* s = pending.back();
      pending.pop_back();
      below.push_back(s);
      JsonValue* v = *s;
      if (!v) continue;
      if (json::JsonObject* object = v->AsObject()) {
        for (std::uint32_t i = 0; i < object->size(); ++i) pending.push_back(object->SlotAt(i));
      } else if (json::JsonArray* array = v->AsArray()) {
        for (std::uint32_t i = 0; i < array->size(); ++i) pending.push_back(array->SlotAt(i));
      }
    }
    // Sorted so that each live node needs just one binary search, however large the removed part
    // is.
    std::sort(below.begin(), below.end());
    for (JsonStorage* node : doc.nodes) {
      if (std::binary_search(below.begin(), below.end(), node->slot_)) node->valid_ = false;
    }
  } catch (...) {
    // No memory to find them: every other node goes, which is safe.
    for (JsonStorage* node : doc.nodes) {
      // This node is spared because it sits above the slot and is the one carrying out the change.
      if (node != this) node->valid_ = false;
    }
  }
}

result_t JsonStorage::AddNode(const char* name, IStorageNode** node) noexcept {
  if (!name || !node) return results::kInvalidArgument;
  *node = nullptr;
  JsonValue* value = nullptr;
  if (result_t r = Value(&value); Failed(r)) return r;
  // Set before the outcome is known, so an add that is refused further down still leaves the
  // document marked as modified.
  document().modified = true;
  // The writer and parser refuse deeper documents; so does the tree.
  if (depth_ >= json::kMaxNestingDepth) return results::kUnspecified;
  if (result_t r = MakeKind(name, &value); Failed(r)) return r;
  JsonSlot* slot = nullptr;
  if (result_t r = value->AddChild(name, &slot); Failed(r)) return r;
  return NewChild(slot, name, node);
}

result_t JsonStorage::RemoveNode(const char* name) noexcept {
  if (!name) return results::kInvalidArgument;
  JsonValue* value = nullptr;
  if (result_t r = Value(&value); Failed(r)) return r;
  document().modified = true;
  if (!value) return results::kNotFound;
  JsonSlot* slot = nullptr;
  // The kind is not checked, so this removes scalar members as well as nodes.
  const result_t found = value->GetChild(name, &slot);
  if (found != results::kOk) return found;
  // Has to come before RemoveChild, while the slots below can still be walked.
  Invalidate(slot);
  return value->RemoveChild(name);
}

result_t JsonStorage::GetNode(std::uint32_t index, IStorageNode** node) noexcept {
  if (!node) return results::kInvalidArgument;
  *node = nullptr;
  return WithChildAt(index, ChildKind::kNode, [&](std::string_view name, JsonSlot* slot) {
    // Every call creates a new node object, so two callers may hold separate nodes over one slot.
    return NewChild(slot, name, node);
  });
}

result_t JsonStorage::GetNode(const char* name, IStorageNode** node) noexcept {
  if (!name || !node) return results::kInvalidArgument;
  *node = nullptr;
  JsonSlot* slot = nullptr;
  if (result_t r = FindChild(name, ChildKind::kNode, &slot); Failed(r)) return r;
  return NewChild(slot, name, node);
}

result_t JsonStorage::GetName(char* buffer, std::uint32_t* size) noexcept {
  if (!valid_) return results::kInvalidState;
  // Gives the full dotted path, empty for the root, whereas GetNodeName gives just the member's
  // name within its parent.
  return CopyName(path_.view(), buffer, size, ShortBuffer::kRefuse);
}

result_t JsonStorage::GetNodesCount(std::uint32_t* count) noexcept {
  return CountChildren(ChildKind::kNode, count);
}

result_t JsonStorage::GetValuesCount(std::uint32_t* count) noexcept {
  return CountChildren(ChildKind::kValue, count);
}

result_t JsonStorage::GetNodeName(std::uint32_t index, char* buffer, std::uint32_t* size) noexcept {
  if (!size) return results::kInvalidArgument;
  return WithChildAt(index, ChildKind::kNode, [&](std::string_view name, JsonSlot*) {
    return CopyName(name, buffer, size, ShortBuffer::kRefuse);
  });
}

result_t JsonStorage::GetValueName(std::uint32_t index, char* buffer,
                                   std::uint32_t* size) noexcept {
  if (!size) return results::kInvalidArgument;
  return WithChildAt(index, ChildKind::kValue, [&](std::string_view name, JsonSlot*) {
    return CopyName(name, buffer, size, ShortBuffer::kRefuse);
  });
}

// ---- Values ----

result_t JsonStorage::FormatScalar(const Variant& value, IValueFormatter* formatter,
                                   json::JsonScalar& scalar) noexcept {
  return Guarded(tracer(), nullptr, [&] {
    // Without a formatter the conversion fills the scalar itself; with one, the result is stored
    // as a string whatever the type of the value.
    if (!formatter) return ToJsonText(value, scalar);
    string_t buffer(allocator());
    std::uint32_t capacity = kFormatBuffer;
    for (int attempt = 0; attempt < kFormatAttempts; ++attempt) {
      buffer.resize(capacity);
      std::uint32_t size = capacity;
      const result_t r = formatter->Format(value, buffer.data(), &size);
      if (r == results::kBufferTooSmall) {
        // A retry makes sense only with a larger buffer. If 255 was too small and the formatter
        // asks for 400, the next attempt has 400; an answer of 255 or less would repeat the same
        // failure and ends the loop.
        if (size <= capacity || size > string_t::kMaxSize) return results::kUnspecified;
        capacity = size;
        continue;
      }
      if (Failed(r)) return r;
      // The text ends at the first zero or at the end of the buffer; the size reported on success
      // is not used.
      const std::size_t length = ::strnlen(buffer.data(), capacity);
      if (const result_t r = scalar.SetText(std::string_view(buffer.data(), length)); Failed(r))
        return r;
      scalar.set_kind(json::ScalarKind::kString);
      return results::kOk;
    }
    return results::kUnspecified;
  });
}

result_t JsonStorage::SetValue(const char* name, const Variant& value,
                               IValueFormatter* formatter) noexcept {
  if (!name) return results::kInvalidArgument;
  JsonValue* node = nullptr;
  if (result_t r = Value(&node); Failed(r)) return r;
  JsonDocument& doc = document();
  doc.modified = true;
  const std::string_view key(name);
  // The value is dropped but reported as stored. This happens before MakeKind, so an empty node
  // stays without a kind.
  if ((doc.options.flags & JsonStorageOptions::kDropUniqueId) && key == "unique_id")
    return results::kOk;
  if (result_t r = MakeKind(key, &node); Failed(r)) return r;
  // The scalar is created and formatted before any member is touched, so a failed conversion
  // leaves the old value in place. The holder frees it on each early return.
  json::JsonValueHolder made(json::JsonScalar::Create(node->memory()));
  if (!made) return results::kOutOfMemory;
  if (result_t r = FormatScalar(value, formatter, *made->AsScalar()); Failed(r)) return r;
  // A value of that name is replaced, so that reading it gives what was set.
  JsonSlot* slot = nullptr;
  const result_t found = node->GetChild(key, &slot);
  if (found == results::kOk) {
    // Nodes over the old value are marked first, since Destroy frees the slots that Invalidate
    // walks.
    Invalidate(slot);
    if (*slot) (*slot)->Destroy();
    *slot = made.release();
    return results::kOk;
  }
  // Only a real failure is passed on; when the name is simply missing, the code goes on to add it.
  if (Failed(found) && found != results::kNotFound) return found;
  if (result_t r = node->AddChild(key, &slot); Failed(r)) return r;
  *slot = made.release();
  return results::kOk;
}

result_t JsonStorage::ReadScalar(const JsonValue* scalar, Variant* value,
                                 IValueFormatter* parser) noexcept {
  // The slot must hold a scalar, which both GetValue overloads ensure by asking for
  // ChildKind::kValue.
  const std::string_view text = scalar->AsScalar()->text();
  if (parser) return parser->Parse(text.data(), static_cast<std::uint32_t>(text.size()), value);
  return Guarded(tracer(), nullptr, [&] { return FromJsonText(text, *value); });
}

result_t JsonStorage::GetValue(std::uint32_t index, Variant* value,
                               IValueFormatter* parser) noexcept {
  if (!value) return results::kInvalidArgument;
  return WithChildAt(index, ChildKind::kValue, [&](std::string_view, JsonSlot* slot) {
    return ReadScalar(*slot, value, parser);
  });
}

result_t JsonStorage::GetValue(const char* name, Variant* value, IValueFormatter* parser) noexcept {
  if (!name || !value) return results::kInvalidArgument;
  JsonSlot* slot = nullptr;
  if (result_t r = FindChild(name, ChildKind::kValue, &slot); Failed(r)) return r;
  return ReadScalar(*slot, value, parser);
}

// ---- Writing ----

result_t JsonStorage::Flush() noexcept {
  if (!valid_) return results::kInvalidState;
  // Any node can start the flush, but it covers the whole document and not only the part below
  // that node.
  return root()->FlushDocument();
}

// Runs on the root only, because document_ is null in a child.
result_t JsonStorage::FlushDocument() noexcept {
  JsonDocument& doc = *document_;
  if (!doc.narrow && !doc.wide && !doc.stream && doc.file.empty()) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    // The third layout number sits in bits 8 to 15 of the flags: 0x100 gives 1, which makes the
    // writer put => between key and value.
    const json::JsonWriteOptions layout{doc.options.bracket_indent, doc.options.child_indent,
                                        static_cast<std::int32_t>((doc.options.flags >> 8) & 0xFF)};
    // The whole text first: a document that cannot be written leaves the
    // medium as it was.
    string_t text(allocator());
    json::JsonStringSink sink(text);
    json::JsonValueHolder empty;
    const JsonValue* top = doc.top;
    if (!top) {
      // The substitute object lives only for this flush. The document's own top stays null, so the
      // first name added later can still make it an array.
      empty.reset(json::JsonObject::Create(allocator()));
      if (!empty) return results::kOutOfMemory;
      top = empty.get();
    }
    if (result_t r = json::WriteJson(top, sink, layout); Failed(r)) return r;

    // Exactly one medium is written: the first one set in the order narrow, wide, file, stream.
    if (doc.narrow) {
      doc.narrow->assign(text.view());
    } else if (doc.wide) {
      Utf8ToWideLenient(text.view(), *doc.wide);
    } else if (!doc.file.empty()) {
      if (result_t r = ReplaceFileContent(doc.file.view(), text.view()); Failed(r)) return r;
    } else {
      IIO* io = doc.stream.get();
      // The old content is cut off first, so that a shorter document leaves no tail of the
      // previous one behind.
      if (result_t r = io->SetSize(0); Failed(r)) {
        TraceCheckFailure(tracer(), kSourceFile, __LINE__, "m_outputIO->SetSize(0)", r,
                          "failed to truncate output io");
        ZUN_INTERNAL_CHECK_FAILED();
        return r;
      }
      // Reading the document left the stream's position at its end, so it must go back to the
      // start before the text is written.
      if (result_t r = io->Seek(0, 0, nullptr); Failed(r)) {
        TraceCheckFailure(tracer(), kSourceFile, __LINE__,
                          "m_outputIO->Seek(zun::io_seek_method::Begin, 0, 0)", r,
                          "failed to seek output io to begin");
        ZUN_INTERNAL_CHECK_FAILED();
        return r;
      }
      if (result_t r = WriteStreamFully(io, text.view()); Failed(r)) return r;
    }
    // Reached only once the medium has taken the text. After a failed flush the mark stays, and a
    // root with automatic flushing tries again when it is destroyed.
    doc.modified = false;
    return results::kOk;
  });
}

}  // namespace zun::data_storage
