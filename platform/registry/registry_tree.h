// Internal to platform/registry: the keys and values of one root and view, in
// memory.
//
// Names are UTF-16 and compared without regard to case (ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters; see FoldCase), but kept as
// first written. Subkeys are kept sorted by their folded names, values in the
// order they were first set, so index access is stable between changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zun::platform::detail {

// Longest key name and value name, in UTF-16 units.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;
// Deepest key below a root, counting the root's own subkeys as depth 1.
inline constexpr std::size_t kMaxKeyDepth = 512;
// Largest value, in bytes.
inline constexpr std::size_t kMaxValueSize = 1024 * 1024;

// The upper-case form of one UTF-16 unit used for comparing names. Fixed
// tables, never the locale: two processes must agree on what is one name.
char16_t FoldCase(char16_t unit) noexcept;

// <0, 0, >0 as `a` sorts before, with or after `b`, case folded.
int CompareNames(std::u16string_view a, std::u16string_view b) noexcept;
inline bool SameName(std::u16string_view a, std::u16string_view b) noexcept {
  return a.size() == b.size() && CompareNames(a, b) == 0;
}

// A key name is 1 to 255 units of well-formed UTF-16 without a backslash (the
// path separator) or a control character (below 0x20): the file keeps key
// names on one line, unescaped.
bool IsValidKeyName(std::u16string_view name) noexcept;
// A value name is 0 to 16,383 units without a NUL; the empty name is the
// key's default value.
bool IsValidValueName(std::u16string_view name) noexcept;

// Splits a key path at single backslashes into valid key names. One trailing
// backslash is allowed; an empty path gives no names. False for a leading or
// doubled backslash, an invalid name or more than kMaxKeyDepth names.
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names);

struct RegistryValue {
  std::u16string name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

// Hands out key ids: unique within the process, never 0.
std::uint64_t NewKeyId() noexcept;

class RegistryNode {
 public:
  explicit RegistryNode(std::u16string name) : name_(std::move(name)), id_(NewKeyId()) {}
  RegistryNode(const RegistryNode&) = delete;
  RegistryNode& operator=(const RegistryNode&) = delete;

  const std::u16string& name() const { return name_; }
  // Identifies this key to the handles opened on it; a key deleted and
  // created again gets a new id, so old handles see it as deleted.
  std::uint64_t id() const { return id_; }

  // ---- Subkeys, sorted by folded name ----
  std::size_t subkey_count() const { return subkeys_.size(); }
  const RegistryNode& subkey(std::size_t index) const { return *subkeys_[index]; }
  RegistryNode* FindSubkey(std::u16string_view name);
  const RegistryNode* FindSubkey(std::u16string_view name) const;
  // The subkey `name`, created when missing; `created` tells which.
  RegistryNode& AddSubkey(std::u16string_view name, bool* created = nullptr);
  // Removes the subkey `name` with all below it; false when there is none.
  bool RemoveSubkey(std::u16string_view name);

  // ---- Values, in the order first set ----
  std::size_t value_count() const { return values_.size(); }
  const RegistryValue& value(std::size_t index) const { return values_[index]; }
  const RegistryValue* FindValue(std::u16string_view name) const;
  // Replaces the data of the value `name` in its place, or appends it.
  void SetValue(std::u16string_view name, std::uint32_t type, std::vector<std::uint8_t> data);

  // A deep copy with the same names and ids.
  std::unique_ptr<RegistryNode> Clone() const;

  // Gives every key of this tree that also exists, by the same path, in
  // `previous` the id it had there, so that handles survive a reload from
  // the file. Keys new to this tree keep their fresh ids.
  void AdoptIds(const RegistryNode& previous);

 private:
  std::size_t LowerBound(std::u16string_view name) const;

  std::u16string name_;
  std::uint64_t id_;
  std::vector<std::unique_ptr<RegistryNode>> subkeys_;
  std::vector<RegistryValue> values_;
};

// Follows `path` down from `root`; null when a key on it is missing.
const RegistryNode* FindPath(const RegistryNode& root, const std::vector<std::u16string>& path);
RegistryNode* FindPath(RegistryNode& root, const std::vector<std::u16string>& path);

}  // namespace zun::platform::detail
