/*
 * Keeps a scalar's text either in the room behind the object or in a block of its own, and writes
 * it out quoted or bare. Which of the two holds is not stored but follows from size_ and words_,
 * so the room's content and size_ must change together. Creation picks the room to suit the text
 * and leaves texts too long for that to SetText; the child operations just refuse.
 */
#include "data_storage/json/json_scalar.h"

#include <limits>

#include "data_storage/json/json_writer.h"

namespace zun::json {

static_assert(sizeof(JsonScalar) == 24, "the scalar's room follows its fields");

JsonScalar* JsonScalar::Make(const JsonMemory& memory, std::uint16_t words) noexcept {
  void* const block = memory.Allocate(sizeof(JsonScalar) + words * kWord);
  if (!block) return nullptr;
  auto* const scalar = new (block) JsonScalar(memory, words);
  scalar->room()[0] = '\0';
  return scalar;
}

JsonScalar* JsonScalar::Create(IAllocator* allocator) noexcept {
  return Make(JsonMemory(allocator), 1);
}

JsonScalar* JsonScalar::Create(const JsonMemory& memory) noexcept { return Make(memory, 1); }

JsonScalar* JsonScalar::Create(const JsonMemory& memory, std::string_view text,
                               ScalarKind kind) noexcept {
  // With 8-byte words, seven bytes of text take one word and eight take two.
  const std::size_t words = text.size() / kWord + 1;  // with the zero byte
  // The limit is checked before the cast, so a large count is not cut to 16 bits; a text over it
  // gets one word, enough for its block's address.
  JsonScalar* const scalar =
      Make(memory, static_cast<std::uint16_t>(words <= kMostWords ? words : 1));
  if (!scalar) return nullptr;
  scalar->kind_ = kind;
  if (text.size() < scalar->words_ * kWord) {  // the usual case: the text fits in the room
    if (!text.empty()) std::memcpy(scalar->room(), text.data(), text.size());
    scalar->room()[text.size()] = '\0';
    scalar->size_ = static_cast<std::uint32_t>(text.size());
    return scalar;
  }
  if (Failed(scalar->SetText(text))) {
    scalar->Destroy();
    return nullptr;
  }
  return scalar;
}

result_t JsonScalar::SetText(std::string_view text) noexcept {
  // Texts keep to the 32 bits of their size, with the zero byte.
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) return results::kOutOfMemory;
  const auto size = static_cast<std::uint32_t>(text.size());
  // `text` may be a part of the present one: it is copied before that goes.
  char* const old_block = InPlace() ? nullptr : const_cast<char*>(Block());
  // InPlace and Block depend on size_ and the room, so the old state is read before either is
  // overwritten.
  const std::uint32_t old_size = size_;
  if (size < words_ * kWord) {
    // memmove, because `text` may overlap the room, as when a scalar is set to its own tail.
    if (size) std::memmove(room(), text.data(), size);
    room()[size] = '\0';
  } else {
    auto* const block = static_cast<char*>(memory().Allocate(std::size_t{size} + 1));
    if (!block) return results::kOutOfMemory;
    std::memcpy(block, text.data(), size);
    block[size] = '\0';
    std::memcpy(room(), &block, sizeof block);
  }
  // Freed only after the copy, as `text` may point into it, and with the old size, which the arena
  // is given.
  if (old_block) memory().Free(old_block, std::size_t{old_size} + 1);
  size_ = size;
  return results::kOk;
}

void JsonScalar::FreeText() noexcept {
  if (!InPlace()) memory().Free(const_cast<char*>(Block()), std::size_t{size_} + 1);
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
    // Refused before anything reaches the sink: an empty plain text would leave a gap where a
    // value belongs.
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
