/*
 * Presents an inner storage node in another shape: its children are split into nodes and values,
 * so that a value set here becomes a child of the inner node. Names that do not begin with a
 * letter are stored as "item" and come back as numbers by position. Lookups use Children, which
 * lets Walk pick the inner children of one kind and keeps the result for large nodes; calls that
 * write change the inner node and clear a kept list. Child nodes are handed out in adapters of
 * their own. The id and the empty marker stay values of the inner node.
 */
#include "data_storage/values_free/values_free_adapter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data_storage/storage_node/name_buffer.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;

constexpr char kItem[] = "item";
constexpr char kUniqueId[] = "unique_id";
constexpr char kEmptyMarker[] = "empty";
// The name under which a value child keeps its value. SetValue writes with it and both GetValue
// forms read with it, so they must agree.
constexpr char kValueName[] = "";

bool BeginsWithLetter(const char* name) noexcept {
  const char c = name[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A name such as "0007" or "_x" is stored as "item"; its own text does not reach the inner
// storage.
const char* InnerName(const char* name) noexcept { return BeginsWithLetter(name) ? name : kItem; }

// The place a name that does not begin with a letter stands for; false for
// one that is no number.
bool PlaceOf(const char* name, std::uint32_t* place) noexcept {
  char* end = nullptr;
  // Only the leading digits are read: "7", "0007" and "7b" all mean place 7. "-1" and "4294967296"
  // are refused, and a number too long for strtoll comes back as its largest value and is refused
  // by the same test.
  const long long k = std::strtoll(name, &end, 10);
  if (end == name || k < 0 || k > 0xFFFFFFFFll) return false;
  *place = static_cast<std::uint32_t>(k);
  return true;
}

// At least four digits, more when needed: 7 gives "0007" and 12345 stays "12345". Ten digits, the
// most a place can have, fit the buffer.
std::string PlaceName(std::uint32_t place) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u", place);
  return text;
}

// Names compare byte by byte as signed bytes; a name sorts before a longer
// one it begins.
bool NameLess(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<signed char>(a[i]);
    const auto y = static_cast<signed char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

result_t InnerNodeName(IStorageNode* inner, std::uint32_t index, std::string& name) {
  std::uint32_t size = 0;
  if (result_t r = inner->GetNodeName(index, nullptr, &size); Failed(r)) return r;
  // One character more than the reported size leaves room for the terminator; the name is cut at
  // the first one afterwards.
  name.assign(size + 1, '\0');
  std::uint32_t room = static_cast<std::uint32_t>(name.size());
  if (result_t r = inner->GetNodeName(index, name.data(), &room); Failed(r)) return r;
  name.resize(std::char_traits<char>::length(name.c_str()));
  return results::kOk;
}

}  // namespace

// ---- Lists ----

void ValuesFreeAdapter::List::Clear() noexcept {
  ordered.clear();
  sorted.clear();
  filled = false;
}

// Leaves the entries where they are and orders their indexes, since callers use the position as
// the index. With the names b, a, b the indexes become 0, then 1 0, then 1 2 0.
void ValuesFreeAdapter::List::Sort() {
  sorted.clear();
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    // Before any equal name: the entry added last comes first.
    auto at = std::lower_bound(sorted.begin(), sorted.end(), i, [&](std::size_t a, std::size_t) {
      return NameLess(ordered[a].shown, ordered[i].shown);
    });
    sorted.insert(at, i);
  }
}

// Works on a list that Sort has been through; on an unsorted one it finds nothing. Of equal names
// it gives the last in the inner order: in the example of Sort, "b" gives entry 2.
const ValuesFreeAdapter::Entry* ValuesFreeAdapter::List::Find(
    std::string_view shown) const noexcept {
  auto at = std::lower_bound(
      sorted.begin(), sorted.end(), shown,
      [&](std::size_t a, std::string_view s) { return NameLess(ordered[a].shown, s); });
  if (at == sorted.end() || ordered[*at].shown != shown) return nullptr;
  return &ordered[*at];
}

ValuesFreeAdapter::ValuesFreeAdapter(IServiceLocator* locator, IStorageNode* inner,
                                     std::string_view name, std::uint32_t options)
    : ServiceObject(locator), inner_(inner), name_(name), options_(options) {}

// Numbers are counted within one kind: an "item" that is a value and another that is a node are
// both "0000", each in its own list. After a failure `out` may hold the entries read so far.
result_t ValuesFreeAdapter::Walk(Kind kind, List& out) {
  out.Clear();
  std::uint32_t count = 0;
  if (result_t r = inner_->GetNodesCount(&count); Failed(r)) return r;
  // A node that carries the marker has only node children.
  Variant marker;
  const bool marked = Succeeded(inner_->GetValue(kEmptyMarker, &marker, nullptr));
  std::uint32_t items = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    if (result_t r = InnerNodeName(inner_.get(), i, name); Failed(r)) return r;
    InterfacePtr<IStorageNode> child;
    if (result_t r = inner_->GetNode(i, child.Out()); Failed(r)) return r;
    std::uint32_t values = 0, nodes = 0;
    if (result_t r = child->GetValuesCount(&values); Failed(r)) return r;
    if (result_t r = child->GetNodesCount(&nodes); Failed(r)) return r;
    // A child without values and nodes of its own is a value. The marker counts as a value of the
    // child that carries it, which keeps an empty node out of this case.
    const bool is_value = values == 0 && nodes == 0 && !marked;
    if (is_value != (kind == Kind::kValue)) continue;
    // Exactly "item": a name that merely begins so ("itemCount") is its own.
    std::string shown = name == kItem ? PlaceName(items++) : name;
    out.ordered.push_back(Entry{std::move(shown), std::move(child)});
  }
  return results::kOk;
}

// Chooses between a fresh walk and the kept list by the number of inner children of both kinds
// together. `scratch` must live as long as `*list` is used, as the result may point to it. `*kept`
// matters to callers whose error codes depend on the way taken.
result_t ValuesFreeAdapter::Children(Kind kind, List& scratch, const List** list, bool* kept) {
  List& cache = kind == Kind::kNode ? nodes_ : values_;
  std::uint32_t count = 0;
  if (result_t r = inner_->GetNodesCount(&count); Failed(r)) return r;
  *kept = count >= kCacheFrom;
  if (!*kept) {
    *list = &scratch;
    return Walk(kind, scratch);
  }
  if (!cache.filled) {
    // Walk may stop halfway; a partial list must not stay, and `filled` is set only after the
    // sort.
    if (result_t r = Walk(kind, cache); Failed(r)) {
      cache.Clear();
      return r;
    }
    cache.Sort();
    cache.filled = true;
  }
  *list = &cache;
  return results::kOk;
}

result_t ValuesFreeAdapter::RemoveEmptyMarker() {
  Variant marker;
  // No marker, or one that cannot be read, counts as done. Setting an empty Variant is what
  // removes the value.
  if (Failed(inner_->GetValue(kEmptyMarker, &marker, nullptr))) return results::kOk;
  return inner_->SetValue(kEmptyMarker, Variant(), nullptr);
}

// Runs `use` on the list of one kind. The list may live in this frame, so `use` must not keep a
// pointer into it.
template <class Use>
result_t ValuesFreeAdapter::OnChildren(Kind kind, Use&& use) {
  List scratch;
  const List* list = nullptr;
  bool kept = false;
  if (result_t r = Children(kind, scratch, &list, &kept); Failed(r)) return r;
  return use(*list, kept);
}

// When there is an id, it takes index 0 and moves the value children up by one. The three methods
// that count or index values have to agree on this. A failed read counts as no id.
bool ValuesFreeAdapter::HasUniqueId() {
  std::uint32_t count = 0;
  if (Failed(inner_->GetValuesCount(&count)) || count == 0) return false;
  Variant id;
  return Succeeded(inner_->GetValue(kUniqueId, &id, nullptr));
}

// The child gets a copy of the options as they are now. An empty `name` makes its GetName ask the
// inner node.
result_t ValuesFreeAdapter::MakeChild(IStorageNode* inner, std::string_view name,
                                      IStorageNode** node) {
  ValuesFreeAdapter* child = nullptr;
  if (result_t r = CreateObject(locator(), &child, inner, name, options_); Failed(r)) return r;
  *node = child;
  return results::kOk;
}

// ---- Nodes ----

result_t ValuesFreeAdapter::AddNode(const char* name, IStorageNode** node) noexcept {
  if (!ZUN_INTERNAL_CHECK(node != nullptr)) return results::kInvalidArgument;
  *node = nullptr;
  if (!ZUN_INTERNAL_CHECK(name != nullptr)) return results::kInvalidArgument;
  // Strings and lists may throw while the method is noexcept, so the work runs inside Guarded;
  // other methods below do the same.
  return Guarded(tracer(), nullptr, [&] {
    if (result_t r = RemoveEmptyMarker(); Failed(r)) return r;
    InterfacePtr<IStorageNode> inner;
    if (result_t r = inner_->AddNode(InnerName(name), inner.Out()); Failed(r)) return r;
    nodes_.Clear();
    // A node without content would look like a value to Walk, hence the marker, unless the options
    // turn it off.
    if (!(options_ & values_free_options::kNoEmptyMarker)) {
      if (result_t r = inner->SetValue(kEmptyMarker, Variant::Of<tags::kInt32>(1), nullptr);
          Failed(r)) {
        return r;
      }
    }
    // The new adapter keeps the name as given, even where the lists number it otherwise: "0007"
    // added to a node with two items is listed as "0002".
    return MakeChild(inner.get(), name, node);
  });
}

result_t ValuesFreeAdapter::RemoveNode(const char* name) noexcept {
  if (!ZUN_INTERNAL_CHECK(name != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    if (BeginsWithLetter(name)) {
      nodes_.Clear();
      return inner_->RemoveNode(name);
    }
    std::uint32_t place = 0;
    if (!PlaceOf(name, &place)) return results::kPathNotFound;
    List scratch;
    const List* list = nullptr;
    bool kept = false;
    if (result_t r = Children(Kind::kNode, scratch, &list, &kept); Failed(r)) return r;
    const std::string shown = PlaceName(place);
    if (std::none_of(list->ordered.begin(), list->ordered.end(),
                     [&](const Entry& e) { return e.shown == shown; })) {
      return results::kPathNotFound;
    }
    // The inner storage removes its first "item": only that one may be
    // removed by number, or another item would be lost in its place.
    std::uint32_t first = 0;
    const auto numbered =
        std::find_if(list->ordered.begin(), list->ordered.end(),
                     [&](const Entry& e) { return PlaceOf(e.shown.c_str(), &first); });
    if (numbered == list->ordered.end() || numbered->shown != shown) return results::kNotSupported;
    // Not before this point: `numbered` may point into the kept list.
    nodes_.Clear();
    return inner_->RemoveNode(kItem);
  });
}

result_t ValuesFreeAdapter::GetNode(std::uint32_t index, IStorageNode** node) noexcept {
  if (!ZUN_INTERNAL_CHECK(node != nullptr)) return results::kInvalidArgument;
  *node = nullptr;
  return Guarded(tracer(), nullptr, [&] {
    return OnChildren(Kind::kNode, [&](const List& list, bool kept) -> result_t {
      // The code depends on the way the list was made: kPathNotFound from a kept one,
      // kFileNotFound from a fresh walk.
      if (index >= list.ordered.size())
        return kept ? results::kPathNotFound : results::kFileNotFound;
      const Entry& entry = list.ordered[index];
      return MakeChild(entry.child.get(), entry.shown, node);
    });
  });
}

result_t ValuesFreeAdapter::GetNode(const char* name, IStorageNode** node) noexcept {
  if (!ZUN_INTERNAL_CHECK(node != nullptr)) return results::kInvalidArgument;
  *node = nullptr;
  if (!ZUN_INTERNAL_CHECK(name != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    std::uint32_t count = 0;
    if (result_t r = inner_->GetNodesCount(&count); Failed(r)) return r;
    if (count >= kCacheFrom) {
      List scratch;
      const List* list = nullptr;
      bool kept = false;
      if (result_t r = Children(Kind::kNode, scratch, &list, &kept); Failed(r)) return r;
      const Entry* found = list->Find(name);
      // With the marker turned off an empty node looks just like a value, so the value children
      // are searched too.
      if (!found && (options_ & values_free_options::kNoEmptyMarker)) {
        if (result_t r = Children(Kind::kValue, scratch, &list, &kept); Failed(r)) return r;
        found = list->Find(name);
      }
      if (!found) return results::kPathNotFound;
      return MakeChild(found->child.get(), {}, node);
    }
    if (BeginsWithLetter(name)) {
      InterfacePtr<IStorageNode> inner;
      // Opens the inner child whatever its kind, so in a small node a value child can be opened as
      // a node.
      if (result_t r = inner_->GetNode(name, inner.Out()); Failed(r)) return r;
      return MakeChild(inner.get(), {}, node);
    }
    std::uint32_t place = 0;
    if (!PlaceOf(name, &place)) return results::kPathNotFound;
    List nodes;
    if (result_t r = Walk(Kind::kNode, nodes); Failed(r)) return r;
    const std::string shown = PlaceName(place);
    for (const Entry& e : nodes.ordered) {
      if (e.shown == shown) return MakeChild(e.child.get(), shown, node);
    }
    return results::kPathNotFound;
  });
}

result_t ValuesFreeAdapter::GetName(char* buffer, std::uint32_t* size) noexcept {
  if (!ZUN_INTERNAL_CHECK(size != nullptr)) return results::kInvalidArgument;
  // Adapters made without a name, such as those from a lookup by letters, ask the inner node.
  // Otherwise a short buffer gets a cut name: room for 5 turns "LongerName" into "Long".
  if (name_.empty()) return inner_->GetName(buffer, size);
  return CopyName(name_, buffer, size, ShortBuffer::kTruncate);
}

result_t ValuesFreeAdapter::GetNodesCount(std::uint32_t* count) noexcept {
  if (!ZUN_INTERNAL_CHECK(count != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    return OnChildren(Kind::kNode, [&](const List& list, bool) -> result_t {
      *count = static_cast<std::uint32_t>(list.ordered.size());
      return results::kOk;
    });
  });
}

result_t ValuesFreeAdapter::GetNodeName(std::uint32_t index, char* buffer,
                                        std::uint32_t* size) noexcept {
  if (!ZUN_INTERNAL_CHECK(size != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    return OnChildren(Kind::kNode, [&](const List& list, bool kept) -> result_t {
      if (index >= list.ordered.size())
        return kept ? results::kPathNotFound : results::kFileNotFound;
      return CopyName(list.ordered[index].shown, buffer, size, ShortBuffer::kTruncate);
    });
  });
}

// ---- Values ----

result_t ValuesFreeAdapter::GetValuesCount(std::uint32_t* count) noexcept {
  if (!ZUN_INTERNAL_CHECK(count != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    return OnChildren(Kind::kValue, [&](const List& list, bool) -> result_t {
      *count = static_cast<std::uint32_t>(list.ordered.size()) + (HasUniqueId() ? 1 : 0);
      return results::kOk;
    });
  });
}

result_t ValuesFreeAdapter::GetValueName(std::uint32_t index, char* buffer,
                                         std::uint32_t* size) noexcept {
  if (!ZUN_INTERNAL_CHECK(size != nullptr)) return results::kInvalidArgument;
  // A null buffer only asks for the size.
  (void)ZUN_INTERNAL_CHECK(buffer != nullptr || *size == 0);
  return Guarded(tracer(), nullptr, [&] {
    if (HasUniqueId()) {
      if (index == 0) return CopyName(kUniqueId, buffer, size, ShortBuffer::kTruncate);
      --index;
    }
    return OnChildren(Kind::kValue, [&](const List& list, bool) -> result_t {
      if (index >= list.ordered.size()) return results::kFileNotFound;
      return CopyName(list.ordered[index].shown, buffer, size, ShortBuffer::kTruncate);
    });
  });
}

result_t ValuesFreeAdapter::SetValue(const char* name, const Variant& value,
                                     IValueFormatter* formatter) noexcept {
  if (!ZUN_INTERNAL_CHECK(name != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    if (result_t r = RemoveEmptyMarker(); Failed(r)) return r;
    if (std::string_view(name) == kUniqueId) return inner_->SetValue(kUniqueId, value, formatter);
    // Each call adds a value child; one of the same name stays beside it.
    values_.Clear();
    InterfacePtr<IStorageNode> child;
    if (result_t r = inner_->AddNode(InnerName(name), child.Out()); Failed(r)) return r;
    return child->SetValue(kValueName, value, formatter);
  });
}

// Searches from the front, so the first of equal names wins, unlike List::Find.
result_t ValuesFreeAdapter::FindValueChild(const char* name, InterfacePtr<IStorageNode>& child) {
  List scratch;
  const List* list = nullptr;
  bool kept = false;
  if (result_t r = Children(Kind::kValue, scratch, &list, &kept); Failed(r)) return r;
  std::string shown = name;
  if (!BeginsWithLetter(name)) {
    std::uint32_t place = 0;
    if (!PlaceOf(name, &place)) return results::kFileNotFound;
    shown = PlaceName(place);
  }
  for (const Entry& e : list->ordered) {
    if (e.shown == shown) {
      // Takes a reference of its own, because the scratch list goes away on return.
      child = e.child;
      return results::kOk;
    }
  }
  // A small node gives a name that begins with a letter a second chance: an inner child that Walk
  // counts as a node can still be read as a value.
  if (kept || !BeginsWithLetter(name)) return results::kFileNotFound;
  // Whatever kind the inner child is.
  return inner_->GetNode(name, child.Out());
}

result_t ValuesFreeAdapter::GetValue(const char* name, Variant* value,
                                     IValueFormatter* parser) noexcept {
  if (!ZUN_INTERNAL_CHECK(name != nullptr && value != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    if (std::string_view(name) == kUniqueId) return inner_->GetValue(kUniqueId, value, parser);
    InterfacePtr<IStorageNode> child;
    if (result_t r = FindValueChild(name, child); Failed(r)) return r;
    return child->GetValue(kValueName, value, parser);
  });
}

result_t ValuesFreeAdapter::GetValue(std::uint32_t index, Variant* value,
                                     IValueFormatter* parser) noexcept {
  if (!ZUN_INTERNAL_CHECK(value != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    if (HasUniqueId()) {
      if (index == 0) return inner_->GetValue(kUniqueId, value, parser);
      --index;
    }
    List scratch;
    const List* list = nullptr;
    bool kept = false;
    if (result_t r = Children(Kind::kValue, scratch, &list, &kept); Failed(r)) return r;
    if (index >= list->ordered.size()) return results::kFileNotFound;
    return list->ordered[index].child->GetValue(kValueName, value, parser);
  });
}

// Nothing is held back in the adapter: each change went straight to the inner node.
result_t ValuesFreeAdapter::Flush() noexcept { return inner_->Flush(); }

// ---- Options and locations ----

result_t ValuesFreeAdapter::GetOptions(std::uint32_t* options) noexcept {
  if (!ZUN_INTERNAL_CHECK(options != nullptr)) return results::kInvalidArgument;
  *options = options_;
  return results::kOk;
}

// Reaches only children made later; existing ones keep their copy.
result_t ValuesFreeAdapter::SetOptions(std::uint32_t options) noexcept {
  options_ = options;
  return results::kOk;
}

void* ValuesFreeAdapter::QueryOther(iid_t iid) noexcept {
  if (iid != IStorageNodeLocation::kIid) return nullptr;
  // Only a probe: the adapter offers locations if the inner node does, and this pointer is dropped
  // on return.
  InterfacePtr<IStorageNodeLocation> location;
  if (Failed(inner_->QueryInterface(IStorageNodeLocation::kIid, location.OutVoid())))
    return nullptr;
  return static_cast<IStorageNodeLocation*>(this);
}

result_t ValuesFreeAdapter::InnerLocation(IStorageNode* node,
                                          InterfacePtr<IStorageNodeLocation>& location) {
  if (Failed(node->QueryInterface(IStorageNodeLocation::kIid, location.OutVoid())))
    return results::kNotImplemented;
  return results::kOk;
}

result_t ValuesFreeAdapter::GetNodeLocation(std::uint32_t* line, std::uint32_t* column) noexcept {
  InterfacePtr<IStorageNodeLocation> location;
  if (result_t r = InnerLocation(inner_.get(), location); Failed(r)) return r;
  return location->GetNodeLocation(line, column);
}

result_t ValuesFreeAdapter::GetValueLocation(const char* name, std::uint32_t* line,
                                             std::uint32_t* column) noexcept {
  if (!ZUN_INTERNAL_CHECK(name != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    InterfacePtr<IStorageNodeLocation> location;
    // The id is a value of the inner node; any other value is a child there, so its place is the
    // node location of that child.
    if (std::string_view(name) == kUniqueId) {
      if (result_t r = InnerLocation(inner_.get(), location); Failed(r)) return r;
      return location->GetValueLocation(kUniqueId, line, column);
    }
    InterfacePtr<IStorageNode> child;
    if (result_t r = FindValueChild(name, child); Failed(r)) return r;
    if (result_t r = InnerLocation(child.get(), location); Failed(r)) return r;
    return location->GetNodeLocation(line, column);
  });
}

}  // namespace zun::data_storage
