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
  static constexpr Type kType = Type::kScalar;

  // An empty text of the string kind, made on its own or in `memory`; null
  // when there is no memory.
  static JsonScalar* Create(IAllocator* allocator) noexcept;
  static JsonScalar* Create(const JsonMemory& memory) noexcept;
  // One with a copy of `text` and `kind`, in `memory`; null when there is
  // no memory.
  static JsonScalar* Create(const JsonMemory& memory, std::string_view text,
                            ScalarKind kind) noexcept;

  // Its bytes are taken as they are (UTF-8 by convention), followed by a
  // zero byte; the text lives in the scalar's memory and goes with it (in a
  // document read by the parser, with the document).
  std::string_view text() const noexcept { return {bytes_, size_}; }
  // Replaces the text with a copy of `text`, which may be a part of the
  // present one. 0x80000041, with the text unchanged, when there is no
  // memory.
  result_t SetText(std::string_view text) noexcept;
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

  explicit JsonScalar(const JsonMemory& memory) noexcept : JsonValue(Type::kScalar, memory) {}
  ~JsonScalar() override { FreeText(); }

  bool TakeChildren(std::vector<JsonValue*>&) noexcept override { return true; }
  void FreeText() noexcept;

  static constexpr char kEmpty[1] = {'\0'};

  ScalarKind kind_ = ScalarKind::kString;
  std::uint32_t size_ = 0;
  // A block of size_ + 1 bytes from the memory, or kEmpty.
  const char* bytes_ = kEmpty;
};

}  // namespace zun::json
