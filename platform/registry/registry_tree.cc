/*
 * Holds the keys of a registry root as a tree in which each node owns its subkeys, sorted by name
 * without regard to case, and its values in the order they were first set. Finding, adding and
 * removing a subkey share one binary search, so the list must stay in the order of CompareNames.
 * Ids tie a key to its counterpart in another tree: a clone keeps them, and a newly read tree can
 * take them over from the one before. Nothing here locks; only the id counter is atomic.
 */
#include "platform/registry/registry_tree.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace zun::platform::detail {

// Maps one unit to one unit, so a name keeps its length. Surrogates stay as they are, so
// characters outside the basic plane match only exactly.
char16_t FoldCase(char16_t c) noexcept {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // Latin-1: à..þ except ÷; ÿ has its capital in Latin Extended-A.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A: capital and small letters alternate, with the parity
  // changing at 0x139 and 0x179. The dotted and dotless i (0x130, 0x131) and
  // the long s (0x17F) are not a pair and stay themselves.
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
    // The capital is the even one here: 0x101 becomes 0x100.
    return static_cast<char16_t>(c & ~1u);
  }
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
    // The capital is the odd one here: 0x13A becomes 0x139.
    return (c & 1u) ? c : static_cast<char16_t>(c - 1);
  }
  // Greek: final sigma folds with sigma.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3C9) return static_cast<char16_t>(c - 0x20);
  // Cyrillic.
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

// Compares folded units, and a name that begins another comes first: "ab" is before "ABC". Subkey
// lists are sorted by this, so a tree must not outlive a change of the order.
int CompareNames(std::u16string_view a, std::u16string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = FoldCase(a[i]);
    const char16_t y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool IsValidKeyName(std::u16string_view name) noexcept {
  if (name.empty() || name.size() > kMaxKeyNameLength) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || c == u'\\') return false;
    // A high surrogate skips its partner below, so a low one met here stands alone.
    if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a low surrogate without its high one
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

// The empty name is valid: it is the value written as '@'. Lone surrogates pass, as the text form
// can escape them.
bool IsValidValueName(std::u16string_view name) noexcept {
  return name.size() <= kMaxValueNameLength && name.find(u'\0') == std::u16string_view::npos;
}

// One trailing backslash is ignored, and an empty path gives no names and succeeds. A leading or
// doubled backslash makes an empty name and fails, with `names` left partly filled. The depth
// limit here also bounds the functions that recurse over parsed trees.
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names) {
  names.clear();
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return true;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = std::min(path.find(u'\\', begin), path.size());
    const std::u16string_view name = path.substr(begin, end - begin);
    if (!IsValidKeyName(name) || names.size() == kMaxKeyDepth) return false;
    names.emplace_back(name);
    if (end == path.size()) return true;
    begin = end + 1;
  }
}

// Relaxed order is enough, since callers need distinct numbers and nothing else is published
// through the counter.
std::uint64_t NewKeyId() noexcept {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::size_t RegistryNode::LowerBound(std::u16string_view name) const {
  const auto place =
      std::lower_bound(subkeys_.begin(), subkeys_.end(), name,
                       [](const std::unique_ptr<RegistryNode>& key, std::u16string_view wanted) {
                         return CompareNames(key->name_, wanted) < 0;
                       });
  return static_cast<std::size_t>(place - subkeys_.begin());
}

const RegistryNode* RegistryNode::FindSubkey(std::u16string_view name) const {
  const std::size_t place = LowerBound(name);
  if (place < subkeys_.size() && SameName(subkeys_[place]->name_, name)) {
    return subkeys_[place].get();
  }
  return nullptr;
}

RegistryNode* RegistryNode::FindSubkey(std::u16string_view name) {
  return const_cast<RegistryNode*>(std::as_const(*this).FindSubkey(name));
}

// A key that exists keeps its spelling. The reference stays good when siblings are added later,
// until the key or a parent is removed.
RegistryNode& RegistryNode::AddSubkey(std::u16string_view name, bool* created) {
  const std::size_t place = LowerBound(name);
  const bool found = place < subkeys_.size() && SameName(subkeys_[place]->name_, name);
  if (created) *created = !found;
  if (found) return *subkeys_[place];
  auto key = std::make_unique<RegistryNode>(std::u16string(name));
  return **subkeys_.insert(subkeys_.begin() + static_cast<std::ptrdiff_t>(place), std::move(key));
}

// Destroys the whole subtree, so pointers to keys below it end here too.
bool RegistryNode::RemoveSubkey(std::u16string_view name) {
  const std::size_t place = LowerBound(name);
  if (place == subkeys_.size() || !SameName(subkeys_[place]->name_, name)) return false;
  subkeys_.erase(subkeys_.begin() + static_cast<std::ptrdiff_t>(place));
  return true;
}

const RegistryValue* RegistryNode::FindValue(std::u16string_view name) const {
  for (const RegistryValue& value : values_) {
    if (SameName(value.name, name)) return &value;
  }
  return nullptr;
}

// An existing value keeps its place and spelling. A new one may move the list, which ends pointers
// got from FindValue.
void RegistryNode::SetValue(std::u16string_view name, std::uint32_t type,
                            std::vector<std::uint8_t> data) {
  if (auto* existing = const_cast<RegistryValue*>(FindValue(name))) {
    existing->type = type;
    existing->data = std::move(data);
    return;
  }
  values_.push_back(RegistryValue{std::u16string(name), type, std::move(data)});
}

// Copies the ids so that the copy stands for the same keys: RegistryStore::Write changes a clone
// and then makes it the store's tree. The subkeys are sorted already and need no search.
std::unique_ptr<RegistryNode> RegistryNode::Clone() const {
  auto copy = std::make_unique<RegistryNode>(name_);
  copy->id_ = id_;
  copy->values_ = values_;
  copy->subkeys_.reserve(subkeys_.size());
  for (const auto& key : subkeys_) copy->subkeys_.push_back(key->Clone());
  return copy;
}

// A key without a counterpart keeps the id it has. With A, C here and A, B, C before, `j` steps
// over B and pairs C with C.
void RegistryNode::AdoptIds(const RegistryNode& previous) {
  id_ = previous.id_;
  // Both lists are sorted the same way: one merge pass pairs them up.
  std::size_t j = 0;
  for (auto& key : subkeys_) {
    while (j < previous.subkeys_.size() &&
           CompareNames(previous.subkeys_[j]->name_, key->name_) < 0) {
      ++j;
    }
    if (j == previous.subkeys_.size()) break;
    if (SameName(previous.subkeys_[j]->name_, key->name_)) key->AdoptIds(*previous.subkeys_[j]);
  }
}

// An empty path answers the root itself.
const RegistryNode* FindPath(const RegistryNode& root, const std::vector<std::u16string>& path) {
  const RegistryNode* key = &root;
  for (const std::u16string& name : path) {
    key = key->FindSubkey(name);
    if (!key) return nullptr;
  }
  return key;
}

RegistryNode* FindPath(RegistryNode& root, const std::vector<std::u16string>& path) {
  return const_cast<RegistryNode*>(FindPath(std::as_const(root), path));
}

}  // namespace zun::platform::detail
