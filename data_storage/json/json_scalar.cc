#include "data_storage/json/json_scalar.h"

#include "data_storage/json/json_writer.h"

namespace zun::json {

JsonScalar* JsonScalar::Create(IAllocator* allocator) noexcept {
  return New<JsonScalar>(allocator);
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
