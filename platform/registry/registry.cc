#include "platform/registry/registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/registry/registry_narrow.h"
#include "platform/registry/registry_profiles.h"
#include "platform/registry/registry_state.h"
#include "platform/registry/registry_tree.h"

namespace zun::platform {
namespace {

using detail::OpenKey;
using detail::RegistryNode;
using detail::RegistryState;
using detail::RegistryStore;

constexpr std::uint32_t kViewFlags = kKeyWow64_64Key | kKeyWow64_32Key;
constexpr std::uint32_t kAllRights = 0x3F;

std::atomic<bool> g_delete_ex_hidden{false};

// Runs `call` under the layer's mutex and records a failure as the last
// error. Memory running out anywhere below is 8.
template <typename Call>
std::uint32_t Run(Call&& call) noexcept {
  std::uint32_t error;
  try {
    std::lock_guard<std::mutex> lock(RegistryState::Get().mutex());
    error = call();
  } catch (const std::bad_alloc&) {
    error = kErrorNotEnoughMemory;
  } catch (...) {
    error = kErrorGenFailure;
  }
  if (error != kErrorSuccess) SetLastError(error);
  return error;
}

std::uint32_t RightsOf(std::uint32_t sam) {
  std::uint32_t rights = sam & kAllRights;
  if (sam & (kGenericAll | kMaximumAllowed)) rights |= kAllRights;
  if (sam & kGenericRead) rights |= kKeyRead & kAllRights;
  if (sam & kGenericWrite) rights |= kKeyWrite & kAllRights;
  return rights;
}

// The key a call names: a predefined root of the tree `sam` chooses, or an
// open handle.
struct Target {
  RegistryStore* store = nullptr;
  const std::vector<std::u16string>* path = nullptr;
  std::uint64_t id = 0;  // 0: a predefined root, always there
  std::uint32_t access = 0;
};

const std::vector<std::u16string> kNoPath;

std::uint32_t TargetOf(RegistryKey key, std::uint32_t sam, Target& target) {
  if (key == kHkeyPerformanceData) return kErrorFileNotFound;
  RegistryState& state = RegistryState::Get();
  if (const int root = detail::RootIndex(key); root >= 0) {
    target.store = &state.Store(root, (sam & kKeyWow64_64Key) != 0);
    target.path = &kNoPath;
    target.id = 0;
    target.access = kAllRights;
    return kErrorSuccess;
  }
  const OpenKey* open = state.FindHandle(key);
  if (!open) return kErrorInvalidHandle;
  target.store = open->store;
  target.path = &open->path;
  target.id = open->id;
  target.access = open->access;
  return kErrorSuccess;
}

// The target's key in `root`, or null when it was deleted.
template <typename Node>
Node* Resolve(Node& root, const Target& target) {
  Node* key = detail::FindPath(root, *target.path);
  if (!key || (target.id != 0 && key->id() != target.id)) return nullptr;
  return key;
}

bool ToUtf16(const char* text, std::u16string& out) {
  if (!text) {
    out.clear();
    return true;
  }
  return detail::NarrowToUtf16(text, out);
}

// Keys at or below the served profile list take no changes.
bool IsServed(const Target& target, const std::vector<std::u16string>& names) {
  if (!target.store->serves_keys()) return false;
  std::vector<std::u16string> path = *target.path;
  path.insert(path.end(), names.begin(), names.end());
  return detail::IsInProfileList(path);
}

std::uint32_t SplitSubKey(const char* sub_key, const Target& target,
                          std::vector<std::u16string>& names) {
  std::u16string path;
  if (!ToUtf16(sub_key, path) || !detail::SplitKeyPath(path, names)) return kErrorInvalidParameter;
  if (target.path->size() + names.size() > detail::kMaxKeyDepth) return kErrorInvalidParameter;
  return kErrorSuccess;
}

std::uint32_t AddHandle(const Target& target, std::vector<std::u16string> names, std::uint64_t id,
                        std::uint32_t sam, RegistryKey* result) {
  OpenKey open;
  open.store = target.store;
  open.path = *target.path;
  open.path.insert(open.path.end(), std::make_move_iterator(names.begin()),
                   std::make_move_iterator(names.end()));
  open.id = id;
  open.access = RightsOf(sam);
  if (!RegistryState::Get().AddHandle(std::move(open), result)) return kErrorNoSystemResources;
  return kErrorSuccess;
}

// Opens (create false) or creates the key `sub_key` below `key`.
std::uint32_t OpenOrCreate(RegistryKey key, const char* sub_key, std::uint32_t sam, bool create,
                           RegistryKey* result, std::uint32_t* disposition) {
  if (!result) return kErrorInvalidParameter;
  *result = kNullRegistryKey;
  if ((sam & kViewFlags) == kViewFlags) return kErrorInvalidParameter;
  Target target;
  if (const std::uint32_t error = TargetOf(key, sam, target)) return error;
  std::vector<std::u16string> names;
  if (const std::uint32_t error = SplitSubKey(sub_key, target, names)) return error;

  std::uint64_t id = 0;
  std::uint32_t error = target.store->Read([&](const RegistryNode& root) -> std::uint32_t {
    const RegistryNode* node = Resolve(root, target);
    if (!node) return kErrorKeyDeleted;
    for (const std::u16string& name : names) {
      node = node->FindSubkey(name);
      if (!node) return kErrorFileNotFound;
    }
    id = node->id();
    return kErrorSuccess;
  });
  bool created = false;
  if (error == kErrorFileNotFound && create && IsServed(target, names)) error = kErrorAccessDenied;
  if (error == kErrorFileNotFound && create) {
    error = target.store->Write([&](RegistryNode& root, bool& changed) -> std::uint32_t {
      RegistryNode* node = Resolve(root, target);
      if (!node) return kErrorKeyDeleted;
      for (const std::u16string& name : names) {
        RegistryNode* next = node->FindSubkey(name);
        if (!next) {
          if (!(target.access & kKeyCreateSubKey)) return kErrorAccessDenied;
          next = &node->AddSubkey(name);
          changed = created = true;
        }
        node = next;
      }
      id = node->id();
      return kErrorSuccess;
    });
  }
  if (error != kErrorSuccess) return error;
  if (disposition) *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
  return AddHandle(target, std::move(names), id, sam, result);
}

// Copies `text` and a NUL into `buffer` of `*size` characters.
std::uint32_t CopyName(const std::string& text, char* buffer, std::uint32_t* size) {
  if (text.size() + 1 > *size) return kErrorMoreData;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  *size = static_cast<std::uint32_t>(text.size());
  return kErrorSuccess;
}

// Runs `read` on the node of the open `key` if the key holds `access`,
// under its store's read lock.
template <class Read>
std::uint32_t ReadKey(RegistryKey key, std::uint32_t access, Read&& read) {
  Target target;
  if (const std::uint32_t error = TargetOf(key, 0, target)) return error;
  if (!(target.access & access)) return kErrorAccessDenied;
  return target.store->Read([&](const RegistryNode& root) -> std::uint32_t {
    const RegistryNode* node = Resolve(root, target);
    if (!node) return kErrorKeyDeleted;
    return read(node);
  });
}

std::uint32_t QueryValue(RegistryKey key, const std::u16string& name, bool narrow,
                         std::uint32_t* type, std::uint8_t* data, std::uint32_t* data_size) {
  if (data && !data_size) return kErrorInvalidParameter;
  if (!detail::IsValidValueName(name)) return kErrorInvalidParameter;
  return ReadKey(key, kKeyQueryValue, [&](const RegistryNode* node) -> std::uint32_t {
    const detail::RegistryValue* value = node->FindValue(name);
    if (!value) return kErrorFileNotFound;
    const std::vector<std::uint8_t> bytes =
        narrow ? detail::NarrowFormOfData(value->type, value->data) : value->data;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (type) *type = value->type;
    if (!data) {
      if (data_size) *data_size = size;
      return kErrorSuccess;
    }
    if (size > *data_size) {
      *data_size = size;
      return kErrorMoreData;
    }
    std::copy(bytes.begin(), bytes.end(), data);
    *data_size = size;
    return kErrorSuccess;
  });
}

std::uint32_t SetValue(RegistryKey key, const std::u16string& name, std::uint32_t type,
                       std::vector<std::uint8_t> bytes) {
  if (!detail::IsValidValueName(name) || bytes.size() > detail::kMaxValueSize) {
    return kErrorInvalidParameter;
  }
  Target target;
  if (const std::uint32_t error = TargetOf(key, 0, target)) return error;
  if (!(target.access & kKeySetValue) || IsServed(target, {})) return kErrorAccessDenied;
  return target.store->Write([&](RegistryNode& root, bool& changed) -> std::uint32_t {
    RegistryNode* node = Resolve(root, target);
    if (!node) return kErrorKeyDeleted;
    const detail::RegistryValue* old = node->FindValue(name);
    if (old && old->type == type && old->data == bytes) return kErrorSuccess;  // nothing to write
    node->SetValue(name, type, std::move(bytes));
    changed = true;
    return kErrorSuccess;
  });
}

std::uint32_t DeleteKey(RegistryKey key, const char* sub_key, std::uint32_t view) {
  if (!sub_key || !*sub_key) return kErrorInvalidParameter;
  if ((view & kViewFlags) == kViewFlags) return kErrorInvalidParameter;
  Target target;
  if (const std::uint32_t error = TargetOf(key, view, target)) return error;
  std::vector<std::u16string> names;
  if (const std::uint32_t error = SplitSubKey(sub_key, target, names)) return error;
  if (names.empty()) return kErrorInvalidParameter;
  if (IsServed(target, names)) return kErrorAccessDenied;
  return target.store->Write([&](RegistryNode& root, bool& changed) -> std::uint32_t {
    RegistryNode* parent = Resolve(root, target);
    if (!parent) return kErrorKeyDeleted;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      parent = parent->FindSubkey(names[i]);
      if (!parent) return kErrorFileNotFound;
    }
    const RegistryNode* doomed = parent->FindSubkey(names.back());
    if (!doomed) return kErrorFileNotFound;
    if (doomed->subkey_count() != 0) return kErrorAccessDenied;
    parent->RemoveSubkey(names.back());
    changed = true;
    return kErrorSuccess;
  });
}

std::u16string WideName(const char16_t* name) {
  return name ? std::u16string(name) : std::u16string();
}

bool EqualsAsciiNoCase(const char* a, std::string_view b) {
  const std::size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::uint32_t RegOpenKeyExA(RegistryKey key, const char* sub_key, std::uint32_t sam,
                            RegistryKey* result) noexcept {
  return Run([&] { return OpenOrCreate(key, sub_key, sam, false, result, nullptr); });
}

std::uint32_t RegCreateKeyExA(RegistryKey key, const char* sub_key, std::uint32_t sam,
                              RegistryKey* result, std::uint32_t* disposition) noexcept {
  return Run([&] { return OpenOrCreate(key, sub_key, sam, true, result, disposition); });
}

std::uint32_t RegCloseKey(RegistryKey key) noexcept {
  return Run([&]() -> std::uint32_t {
    if (key == kHkeyPerformanceData || detail::RootIndex(key) >= 0) return kErrorSuccess;
    return RegistryState::Get().RemoveHandle(key) ? kErrorSuccess : kErrorInvalidHandle;
  });
}

std::uint32_t RegQueryInfoKeyA(RegistryKey key, RegistryKeyInfo* info) noexcept {
  return Run([&]() -> std::uint32_t {
    if (!info) return kErrorInvalidParameter;
    return ReadKey(key, kKeyQueryValue, [&](const RegistryNode* node) -> std::uint32_t {
      RegistryKeyInfo result;
      result.sub_keys = static_cast<std::uint32_t>(node->subkey_count());
      for (std::size_t i = 0; i < node->subkey_count(); ++i) {
        result.max_sub_key_length = std::max(
            result.max_sub_key_length, static_cast<std::uint32_t>(node->subkey(i).name().size()));
      }
      result.values = static_cast<std::uint32_t>(node->value_count());
      for (std::size_t i = 0; i < node->value_count(); ++i) {
        const detail::RegistryValue& value = node->value(i);
        result.max_value_name_length =
            std::max(result.max_value_name_length, static_cast<std::uint32_t>(value.name.size()));
        result.max_value_size =
            std::max(result.max_value_size, static_cast<std::uint32_t>(value.data.size()));
      }
      *info = result;
      return kErrorSuccess;
    });
  });
}

std::uint32_t RegEnumKeyExA(RegistryKey key, std::uint32_t index, char* name,
                            std::uint32_t* name_size) noexcept {
  return Run([&]() -> std::uint32_t {
    if (!name || !name_size) return kErrorInvalidParameter;
    return ReadKey(key, kKeyEnumerateSubKeys, [&](const RegistryNode* node) -> std::uint32_t {
      if (index >= node->subkey_count()) return kErrorNoMoreItems;
      return CopyName(detail::Utf16ToNarrow(node->subkey(index).name()), name, name_size);
    });
  });
}

std::uint32_t RegEnumValueA(RegistryKey key, std::uint32_t index, char* name,
                            std::uint32_t* name_size, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* data_size) noexcept {
  return Run([&]() -> std::uint32_t {
    if (!name || !name_size || (data && !data_size)) return kErrorInvalidParameter;
    return ReadKey(key, kKeyQueryValue, [&](const RegistryNode* node) -> std::uint32_t {
      if (index >= node->value_count()) return kErrorNoMoreItems;
      const detail::RegistryValue& value = node->value(index);
      const std::string narrow_name = detail::Utf16ToNarrow(value.name);
      const std::vector<std::uint8_t> bytes = detail::NarrowFormOfData(value.type, value.data);
      const auto size = static_cast<std::uint32_t>(bytes.size());
      const bool name_fits = narrow_name.size() + 1 <= *name_size;
      const bool data_fits = !data || size <= *data_size;
      if (!name_fits || !data_fits) {
        if (data_size) *data_size = size;
        return kErrorMoreData;
      }
      CopyName(narrow_name, name, name_size);
      if (type) *type = value.type;
      if (data) std::copy(bytes.begin(), bytes.end(), data);
      if (data_size) *data_size = size;
      return kErrorSuccess;
    });
  });
}

std::uint32_t RegQueryValueExA(RegistryKey key, const char* name, std::uint32_t* type,
                               std::uint8_t* data, std::uint32_t* data_size) noexcept {
  return Run([&]() -> std::uint32_t {
    std::u16string wide;
    if (!ToUtf16(name, wide)) return kErrorInvalidParameter;
    return QueryValue(key, wide, /*narrow=*/true, type, data, data_size);
  });
}

std::uint32_t RegQueryValueExW(RegistryKey key, const char16_t* name, std::uint32_t* type,
                               std::uint8_t* data, std::uint32_t* data_size) noexcept {
  return Run(
      [&] { return QueryValue(key, WideName(name), /*narrow=*/false, type, data, data_size); });
}

std::uint32_t RegSetValueExA(RegistryKey key, const char* name, std::uint32_t type,
                             const std::uint8_t* data, std::uint32_t data_size) noexcept {
  return Run([&]() -> std::uint32_t {
    if (!data && data_size != 0) return kErrorInvalidParameter;
    if (data_size > detail::kMaxValueSize) return kErrorInvalidParameter;
    std::u16string wide;
    if (!ToUtf16(name, wide)) return kErrorInvalidParameter;
    std::vector<std::uint8_t> bytes(data, data + data_size);
    if (detail::IsStringType(type)) {
      std::u16string text;
      if (!detail::NarrowToUtf16(
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text)) {
        return kErrorInvalidParameter;
      }
      bytes = detail::Utf16LeBytes(text);
    }
    return SetValue(key, wide, type, std::move(bytes));
  });
}

std::uint32_t RegSetValueExW(RegistryKey key, const char16_t* name, std::uint32_t type,
                             const std::uint8_t* data, std::uint32_t data_size) noexcept {
  return Run([&]() -> std::uint32_t {
    if (!data && data_size != 0) return kErrorInvalidParameter;
    if (data_size > detail::kMaxValueSize) return kErrorInvalidParameter;
    return SetValue(key, WideName(name), type, std::vector<std::uint8_t>(data, data + data_size));
  });
}

std::uint32_t RegDeleteKeyA(RegistryKey key, const char* sub_key) noexcept {
  return Run([&] { return DeleteKey(key, sub_key, 0); });
}

std::uint32_t RegDeleteKeyExA(RegistryKey key, const char* sub_key, std::uint32_t sam,
                              std::uint32_t reserved) noexcept {
  return Run([&]() -> std::uint32_t {
    if (reserved != 0) return kErrorInvalidParameter;
    return DeleteKey(key, sub_key, sam & kViewFlags);
  });
}

RegDeleteKeyExAFunction FindRegDeleteKeyExA(const char* module_name,
                                            const char* function_name) noexcept {
  if (!module_name || !EqualsAsciiNoCase(module_name, "advapi32.dll")) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  if (!function_name || std::strcmp(function_name, "RegDeleteKeyExA") != 0 ||
      g_delete_ex_hidden.load(std::memory_order_acquire)) {
    SetLastError(kErrorProcNotFound);
    return nullptr;
  }
  return &RegDeleteKeyExA;
}

bool SetRegDeleteKeyExAHidden(bool hidden) noexcept {
  return g_delete_ex_hidden.exchange(hidden, std::memory_order_acq_rel);
}

}  // namespace zun::platform
