// UrlStorage: one URL parsed and normalized. Every token the tokenizer finds
// is normalized at once by the rules of its kind and appended to one UTF-16
// buffer, so after a successful Parse the buffer holds the whole normalized
// URL in component order, with the host and port spans the writers need.
// One storage serves one request.
#pragma once

#include <cstdint>
#include <string_view>

#include "network_services/source/url_normalizer/options.h"
#include "network_services/source/url_normalizer/tokenizer.h"
#include "network_services/source/url_normalizer/url_parts.h"
#include "network_services/source/url_normalizer/vector_cache.h"

namespace zun::network_services::url_normalizer {

class UrlStorage final : private TokenSink {
 public:
  // Ends the text at its first zero unit.
  static constexpr std::uint32_t kZeroTerminated = 0xFFFFFFFFu;

  // Buffers come from `allocator` (null: the process heap).
  explicit UrlStorage(IAllocator* allocator = nullptr);
  UrlStorage(const UrlStorage&) = delete;
  UrlStorage& operator=(const UrlStorage&) = delete;

  // False when the text is no URL (the storage is then reset). Throws
  // ResultCodeException 0x8000004b "URL scheme is invalid" for a kept scheme
  // outside the scheme syntax, InvalidArgumentException 0x80000046 for a
  // host that holds a NUL, CheckFailedException for an exhausted pool,
  // std::bad_alloc.
  bool Parse(const char16_t* text, std::uint32_t length, OptionWord options);

  // Something is left after normalization.
  bool IsUrlValid() const noexcept { return !normalized_.empty(); }

  std::u16string_view Normalized() const noexcept { return View(normalized_); }
  std::u16string_view Host() const noexcept { return SpanView(host_); }
  std::u16string_view Port() const noexcept { return SpanView(port_); }
  // Where the host span begins and ends in Normalized().
  std::size_t HostBegin() const noexcept { return host_.begin; }
  std::size_t HostEnd() const noexcept { return host_.end; }
  std::size_t PortEnd() const noexcept { return port_.end; }

  // One token, in the order of the text: normalized by the rules of its
  // kind and appended.
  void AddToken(TokenKind kind, std::u16string_view text) override;

  // The option word as the tokenizer leaves it ("news" and "mailto" change it).
  OptionWord options() const noexcept { return options_; }

  // The pools, for the rules that need buffers.
  vector_cache<char16_t>& text_pool() noexcept { return text_pool_; }
  vector_cache<Piece>& piece_pool() noexcept { return piece_pool_; }

 private:
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool Empty() const noexcept { return begin == end; }
  };

  // The token's pieces: kept or dropped by the option of its kind, the host
  // and the path normalized, with `scratch` holding the text they build.
  void NormalizeComponent(TokenKind kind, std::u16string_view text, PieceList& pieces,
                          UnitBuffer& scratch);
  void NormalizeHost(std::u16string_view text, PieceList& pieces, UnitBuffer& scratch);
  void NormalizePath(std::u16string_view text, PieceList& pieces, UnitBuffer& scratch);

  void AddNormalizedToken(TokenKind kind, std::u16string_view text);
  void KeepRoot();
  void Reset() noexcept;
  std::u16string_view SpanView(const Span& span) const noexcept {
    return {normalized_.data() + span.begin, span.end - span.begin};
  }

  UnitBuffer normalized_;
  Span host_;
  Span port_;
  OptionWord options_ = 0;
  // A ":" before a port waits for the port: without one it goes.
  bool port_separator_pending_ = false;
  // Where the authority begins, after a kept "://"; 0 without one.
  std::size_t authority_ = 0;
  vector_cache<char16_t> text_pool_;
  vector_cache<Piece> piece_pool_;
};

}  // namespace zun::network_services::url_normalizer
