// JsonScalar: a value without children, a text and how it is written.
#pragma once

#include "data_storage/json/json_value.h"

namespace zun::json {

enum class ScalarKind : std::uint8_t {
  kString,  // written in double quotes, escaped
  kPlain,   // written as it is: numbers, true, false, any other literal
};

class JsonScalar final : public JsonValue {
 public:
  // An empty text of the string kind; null when there is no memory.
  static JsonScalar* Create(IAllocator* allocator) noexcept;

  // Its bytes are taken as they are (UTF-8 by convention); the text uses the
  // scalar's allocator.
  string_t& text() noexcept { return text_; }
  const string_t& text() const noexcept { return text_; }
  ScalarKind kind() const noexcept { return kind_; }
  void set_kind(ScalarKind kind) noexcept { kind_ = kind; }

  // A scalar has no children: these answer 0x80000042, after setting their
  // out values to null or 0. GetChildAt with a null `name` or `slot` answers
  // 0x80000046.
  result_t AddChild(std::string_view name, JsonSlot** slot) noexcept override;
  result_t RemoveChild(std::string_view name) noexcept override;
  result_t GetChild(std::string_view name, JsonSlot** slot) noexcept override;
  result_t CountChildren(std::uint32_t* count, ChildKind kind) const noexcept override;
  result_t GetChildAt(std::uint32_t index, ChildKind kind, string_t* name_buffer,
                      std::string_view* name, JsonSlot** slot) noexcept override;

  // A plain scalar with an empty text writes nothing and answers 0x8000006A.
  result_t Write(WriteContext& context, bool newline, std::int64_t indent) const noexcept override;

 private:
  friend class JsonValue;
  explicit JsonScalar(IAllocator* allocator) noexcept
      : JsonValue(Type::kScalar, allocator), text_(allocator) {}

  bool TakeChildren(std::vector<JsonValue*>&) noexcept override { return true; }

  string_t text_;
  ScalarKind kind_ = ScalarKind::kString;
};

}  // namespace zun::json
