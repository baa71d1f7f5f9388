// JsonScalar: a value without children, a text and how it is written.
#pragma once

#include <cstring>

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
  std::string_view text() const noexcept {
    return {InPlace() ? room() : Block(), size_};
  }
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

  // The scalar's block is the object and then `words` words of room, which
  // hold the text when it fits with its zero byte (most texts of a document
  // read by the parser fit: they take one block, not two), else the
  // address of a block of size_ + 1 bytes from the memory.
  static constexpr std::size_t kWord = sizeof(const char*);
  // The most room a scalar made for a text gets: longer ones take a block
  // of their own, so that a scalar's block stays in the arena's sizes.
  static constexpr std::size_t kMostWords = (JsonArena::kLargestBlock - 24) / kWord;

  // A scalar with an empty text and `words` words of room; null when there
  // is no memory.
  static JsonScalar* Make(const JsonMemory& memory, std::uint16_t words) noexcept;
  explicit JsonScalar(const JsonMemory& memory, std::uint16_t words) noexcept
      : JsonValue(Type::kScalar, memory), words_(words) {}
  ~JsonScalar() override { FreeText(); }

  // Of the scalar's own block.
  std::size_t BlockSize() const noexcept { return sizeof(JsonScalar) + words_ * kWord; }
  bool TakeChildren(std::vector<JsonValue*>&) noexcept override { return true; }
  void FreeText() noexcept;
  bool InPlace() const noexcept { return size_ < words_ * kWord; }
  char* room() noexcept { return reinterpret_cast<char*>(this) + sizeof(JsonScalar); }
  const char* room() const noexcept {
    return reinterpret_cast<const char*>(this) + sizeof(JsonScalar);
  }
  const char* Block() const noexcept {
    const char* block;
    std::memcpy(&block, room(), sizeof block);
    return block;
  }

  ScalarKind kind_ = ScalarKind::kString;
  std::uint16_t words_;  // of room, at least one
  std::uint32_t size_ = 0;
};

}  // namespace zun::json
