#include "data_storage/registry_storage/registry_storage.h"

#include <cstring>
#include <string>

#include "data_storage/registry_storage/registry_path.h"
#include "data_storage/registry_storage/registry_values.h"
#include "zun/rtl/check_trace.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/win32_result.h"

namespace zun::data_storage {
namespace {

namespace reg = platform;

constexpr char kSourceFile[] = "source\\registry_storage";
// Subkey names are at most 255 characters.
constexpr std::uint32_t kKeyNameBuffer = 256;
constexpr std::uint32_t kFirstValueNameBuffer = 15;
constexpr std::uint32_t kLargestValueNameBuffer = 32767;
constexpr std::uint32_t kFormatBuffer = 255;
constexpr std::uint32_t kErrorMoreData = 234;

}  // namespace

RegistryStorage::~RegistryStorage() { CloseKey(); }

void RegistryStorage::CloseKey() noexcept {
  if (key_ != reg::kNullRegistryKey) (void)reg::RegCloseKey(key_);
  key_ = reg::kNullRegistryKey;
}

result_t RegistryStorage::Open(reg::RegistryKey parent, const char* sub_key, std::uint8_t view,
                               bool create) noexcept {
  return Guarded(tracer(), nullptr, [&] {
    CloseKey();
    reg::RegistryKey key = reg::kNullRegistryKey;
    if (result_t r = OpenRegistryKey(parent, sub_key, view, create, &key); Failed(r)) return r;
    key_ = key;
    name_ = sub_key;
    view_ = view;
    return results::kOk;
  });
}

result_t RegistryStorage::OpenPath(const char* path, std::uint8_t view, bool create) noexcept {
  if (!ZUN_INTERNAL_CHECK(path != nullptr)) return results::kInvalidArgument;
  RegistryPath parsed;
  if (result_t r = ParseRegistryPath(path, &parsed); Failed(r)) return r;
  // The subkey path ends where the path does, so it is NUL-terminated.
  return Open(parsed.root, parsed.sub_key.data(), view, create);
}

result_t RegistryStorage::OpenBelow(reg::RegistryKey parent, const char* sub_key, std::uint8_t view,
                                    bool create) noexcept {
  if (!ZUN_INTERNAL_CHECK(sub_key != nullptr)) return results::kInvalidArgument;
  return Open(parent, sub_key, view, create);
}

// ---- Nodes ----

result_t RegistryStorage::Child(const char* name, bool create, IStorageNode** node) noexcept {
  if (!ZUN_INTERNAL_CHECK(node != nullptr)) return results::kInvalidArgument;
  *node = nullptr;
  if (!ZUN_INTERNAL_CHECK(name != nullptr)) return results::kInvalidArgument;
  RegistryStorage* child = nullptr;
  if (result_t r = CreateObject(locator(), &child); Failed(r)) return r;
  if (result_t r = child->OpenBelow(key_, name, view_, create); Failed(r)) {
    child->Release();
    return r;
  }
  *node = child;
  return results::kOk;
}

result_t RegistryStorage::AddNode(const char* name, IStorageNode** node) noexcept {
  if (!ZUN_INTERNAL_CHECK(name == nullptr || *name != '\0')) {
    if (node) *node = nullptr;
    return results::kInvalidArgument;
  }
  return Child(name, true, node);
}

result_t RegistryStorage::GetNode(const char* name, IStorageNode** node) noexcept {
  return Child(name, false, node);
}

result_t RegistryStorage::GetNode(std::uint32_t index, IStorageNode** node) noexcept {
  if (!ZUN_INTERNAL_CHECK(node != nullptr)) return results::kInvalidArgument;
  *node = nullptr;
  char name[kKeyNameBuffer];
  std::uint32_t size = sizeof name;
  if (std::uint32_t e = reg::RegEnumKeyExA(key_, index, name, &size); e != 0)
    return ResultFromWin32Error(e);
  return GetNode(name, node);
}

result_t RegistryStorage::RemoveNode(const char* name) noexcept {
  // An empty name would reach this key itself and empty it before its
  // deletion failed.
  if (!ZUN_INTERNAL_CHECK(name != nullptr) || !*name) return results::kInvalidArgument;
  ITracer* const trace = tracer();
  auto failed = [&](int line, const char* expression, result_t r) {
    TraceCheckFailure(trace, kSourceFile, line, expression, r, nullptr);
    return r;
  };
  {
    InterfacePtr<IStorageNode> child;
    if (result_t r = GetNode(name, child.Out()); Failed(r))
      return failed(__LINE__, "this->GetNode(name, childNode.Ref())", r);
    std::uint32_t count = 0;
    if (result_t r = child->GetNodesCount(&count); Failed(r))
      return failed(__LINE__, "childNode->GetNodesCount(childChildNodesCount)", r);
    // Each pass removes the first subkey, so the next one is first again.
    for (std::uint32_t i = 0; i < count; ++i) {
      InterfacePtr<IStorageNode> grandchild;
      if (result_t r = child->GetNode(0u, grandchild.Out()); Failed(r))
        return failed(__LINE__, "childNode->GetNode(0u, childChildNode.Ref())", r);
      char child_name[kKeyNameBuffer];
      std::uint32_t size = sizeof child_name;
      if (result_t r = grandchild->GetName(child_name, &size); Failed(r))
        return failed(__LINE__, "childChildNode->GetName(nodeName, nodeNameSize)", r);
      grandchild.reset();
      if (result_t r = child->RemoveNode(child_name); Failed(r))
        return failed(__LINE__, "childNode->RemoveNode(nodeName)", r);
    }
  }
  return DeleteSubKey(name);
}

result_t RegistryStorage::DeleteSubKey(const char* name) noexcept {
  const std::uint32_t view_flag = RegistryViewFlag(view_);
  if (reg::RegDeleteKeyExAFunction delete_with_view =
          reg::FindRegDeleteKeyExA("Advapi32.dll", "RegDeleteKeyExA")) {
    return ResultFromWin32Error(delete_with_view(key_, name, view_flag, 0));
  }
  // The plain deletion knows no views: it cannot serve a node opened in one.
  if (!ZUN_INTERNAL_CHECK(view_flag == 0)) return results::kInvalidArgument;
  return ResultFromWin32Error(reg::RegDeleteKeyA(key_, name));
}

// ---- Names and counts ----

result_t RegistryStorage::GetName(char* buffer, std::uint32_t* size) noexcept {
  if (!ZUN_INTERNAL_CHECK(size != nullptr)) return results::kInvalidArgument;
  const auto length = static_cast<std::uint32_t>(name_.size());
  if (!buffer) {
    *size = length + 1;
    return results::kOk;
  }
  if (*size < length + 1) return results::kBufferTooSmall;
  std::memcpy(buffer, name_.c_str(), length + 1);
  *size = length;
  return results::kOk;
}

result_t RegistryStorage::GetNodesCount(std::uint32_t* count) noexcept {
  if (!ZUN_INTERNAL_CHECK(count != nullptr)) return results::kInvalidArgument;
  reg::RegistryKeyInfo info;
  if (std::uint32_t e = reg::RegQueryInfoKeyA(key_, &info); e != 0) return ResultFromWin32Error(e);
  *count = info.sub_keys;
  return results::kOk;
}

result_t RegistryStorage::GetValuesCount(std::uint32_t* count) noexcept {
  if (!ZUN_INTERNAL_CHECK(count != nullptr)) return results::kInvalidArgument;
  reg::RegistryKeyInfo info;
  if (std::uint32_t e = reg::RegQueryInfoKeyA(key_, &info); e != 0) return ResultFromWin32Error(e);
  *count = info.values;
  return results::kOk;
}

result_t RegistryStorage::GetNodeName(std::uint32_t index, char* buffer,
                                      std::uint32_t* size) noexcept {
  if (!ZUN_INTERNAL_CHECK(size != nullptr)) return results::kInvalidArgument;
  if (*size == 0) {
    char name[kKeyNameBuffer];
    std::uint32_t length = sizeof name;
    if (std::uint32_t e = reg::RegEnumKeyExA(key_, index, name, &length); e != 0)
      return ResultFromWin32Error(e);
    *size = length + 1;
    return results::kOk;
  }
  if (!ZUN_INTERNAL_CHECK(buffer != nullptr)) return results::kInvalidArgument;
  return ResultFromWin32Error(reg::RegEnumKeyExA(key_, index, buffer, size));
}

result_t RegistryStorage::GetValueName(std::uint32_t index, char* buffer,
                                       std::uint32_t* size) noexcept {
  if (!ZUN_INTERNAL_CHECK(size != nullptr)) return results::kInvalidArgument;
  if (*size != 0) {
    if (!ZUN_INTERNAL_CHECK(buffer != nullptr)) return results::kInvalidArgument;
    return ResultFromWin32Error(
        reg::RegEnumValueA(key_, index, buffer, size, nullptr, nullptr, nullptr));
  }
  return Guarded(tracer(), nullptr, [&] {
    std::string name;
    for (std::uint32_t room = kFirstValueNameBuffer;;) {
      name.assign(room, '\0');
      std::uint32_t length = room;
      const std::uint32_t e =
          reg::RegEnumValueA(key_, index, name.data(), &length, nullptr, nullptr, nullptr);
      if (e == 0) {
        *size = length + 1;
        return results::kOk;
      }
      if (e != kErrorMoreData) return ResultFromWin32Error(e);
      if (room == kLargestValueNameBuffer) return results::kBufferTooSmall;
      room = room * 2 > kLargestValueNameBuffer ? kLargestValueNameBuffer : room * 2;
    }
  });
}

// ---- Values ----

result_t RegistryStorage::FormatValue(const char* name, const Variant& value,
                                      IValueFormatter* formatter) {
  std::string text(kFormatBuffer, '\0');
  std::uint32_t size = kFormatBuffer;
  result_t r = formatter->Format(value, text.data(), &size);
  if (r == results::kBufferTooSmall && size > text.size()) {
    text.assign(size, '\0');
    r = formatter->Format(value, text.data(), &size);
  }
  if (Failed(r)) return results::kUnspecified;
  // The text and its NUL, whatever the formatter counted.
  const std::size_t length = ::strnlen(text.c_str(), size < text.size() ? size : text.size());
  text.resize(length);
  return ResultFromWin32Error(reg::RegSetValueExA(
      key_, name, reg::kRegSz, reinterpret_cast<const std::uint8_t*>(text.c_str()),
      static_cast<std::uint32_t>(length + 1)));
}

result_t RegistryStorage::SetValue(const char* name, const Variant& value,
                                   IValueFormatter* formatter) noexcept {
  if (!ZUN_INTERNAL_CHECK(name != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    if (formatter) return FormatValue(name, value, formatter);
    return WriteRegistryValue(key_, name, value);
  });
}

result_t RegistryStorage::GetValue(const char* name, Variant* value,
                                   IValueFormatter* parser) noexcept {
  if (!ZUN_INTERNAL_CHECK(name != nullptr && value != nullptr)) return results::kInvalidArgument;
  // A reference to an empty value has nowhere to put what is read.
  if (!ZUN_INTERNAL_CHECK(value->tag() != variant_tags::kReference))
    return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    if (value->tag() != variant_tags::kEmpty && parser)
      return ParseRegistryValue(key_, name, value, parser);
    return ReadRegistryValue(key_, name, value);
  });
}

result_t RegistryStorage::GetValue(std::uint32_t index, Variant* value,
                                   IValueFormatter* parser) noexcept {
  char name[kKeyNameBuffer];
  std::uint32_t size = sizeof name;
  if (Failed(GetValueName(index, name, &size))) return results::kUnspecified;
  return GetValue(name, value, parser);
}

}  // namespace zun::data_storage
