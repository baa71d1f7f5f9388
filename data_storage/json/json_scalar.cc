#include "data_storage/json/json_scalar.h"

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
  try {
    scalar->text_.assign(text);
  } catch (...) {
    scalar->Destroy();
    return nullptr;
  }
  if (memory.arena()) scalar->ListIfOwning();
  return scalar;
}

void JsonScalar::Unlist() noexcept {
  JsonArena* const arena = memory().arena();
  if (place_ != kUnlisted) {
    if (void* moved = arena->Remove(place_)) static_cast<JsonScalar*>(moved)->place_ = place_;
    place_ = kUnlisted;
  }
  arena->Unreserve();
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
    if (text_.empty()) return results::kInvalidState;
    out.Write(text_.view());
  } else {
    out.Put('"');
    detail::WriteEscaped(out, text_.view());
    out.Put('"');
  }
  return detail::SinkResult(out);
}

}  // namespace zun::json
