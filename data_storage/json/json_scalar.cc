#include "data_storage/json/json_scalar.h"

#include <cstring>
#include <limits>

#include "data_storage/json/json_writer.h"

namespace zun::json {

JsonScalar* JsonScalar::Create(IAllocator* allocator) noexcept {
  return New<JsonScalar>(JsonMemory(allocator));
}

JsonScalar* JsonScalar::Create(const JsonMemory& memory) noexcept {
  return New<JsonScalar>(memory);
}

JsonScalar* JsonScalar::Create(const JsonMemory& memory, std::string_view text,
                               ScalarKind kind) noexcept {
  JsonScalar* const scalar = New<JsonScalar>(memory);
  if (!scalar) return nullptr;
  scalar->kind_ = kind;
  if (Failed(scalar->SetText(text))) {
    scalar->Destroy();
    return nullptr;
  }
  return scalar;
}

result_t JsonScalar::SetText(std::string_view text) noexcept {
  // Texts keep to the 32 bits of their size, with the zero byte.
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) return results::kOutOfMemory;
  const char* bytes = kEmpty;
  if (!text.empty()) {
    auto* const block = static_cast<char*>(memory().Allocate(text.size() + 1));
    if (!block) return results::kOutOfMemory;
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    bytes = block;
  }
  FreeText();
  bytes_ = bytes;
  size_ = static_cast<std::uint32_t>(text.size());
  return results::kOk;
}

void JsonScalar::FreeText() noexcept {
  if (bytes_ != kEmpty) memory().Free(const_cast<char*>(bytes_), std::size_t{size_} + 1);
}

result_t JsonScalar::AddChild(std::string_view, JsonSlot** slot) noexcept {
  if (slot) *slot = nullptr;
  return results::kNotSupported;
}

result_t JsonScalar::RemoveChild(std::string_view) noexcept { return results::kNotSupported; }

result_t JsonScalar::GetChild(std::string_view, JsonSlot** slot) noexcept {
  if (slot) *slot = nullptr;
  return results::kNotSupported;
}

result_t JsonScalar::CountChildren(std::uint32_t* count, ChildKind) const noexcept {
  if (count) *count = 0;
  return results::kNotSupported;
}

result_t JsonScalar::GetChildAt(std::uint32_t, ChildKind, string_t*, std::string_view* name,
                                JsonSlot** slot) noexcept {
  if (!name || !slot) return results::kInvalidArgument;
  *name = {};
  *slot = nullptr;
  return results::kNotSupported;
}

result_t JsonScalar::Write(WriteContext& context, bool, std::int64_t) const noexcept {
  detail::Output& out = context.out;
  if (kind_ == ScalarKind::kPlain) {
    if (size_ == 0) return results::kInvalidState;
    out.Write(text());
  } else {
    out.Put('"');
    detail::WriteEscaped(out, text());
    out.Put('"');
  }
  return detail::SinkResult(out);
}

}  // namespace zun::json
