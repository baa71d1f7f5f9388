// UrlNormalizer (class 0x2bceb3a9): decodes the caller's text, parses it
// into a URL storage and writes the requested form. It keeps no state
// between requests; each one builds its own storage.
#pragma once

#include "network_services/source/url_normalizer/options.h"
#include "network_services/source/url_normalizer/request_arena.h"
#include "network_services/source/url_normalizer/url_parts.h"
#include "zun/network/url_normalizer.h"
#include "zun/rtl/object.h"

namespace zun::network_services::url_normalizer {

class UrlNormalizer final
    : public ServiceObject<UrlNormalizer, IUrlNormalizer, IUrlNormalizerWithOptions,
                           IUrlTransformer> {
 public:
  static constexpr clsid_t kClassId = class_ids::kUrlNormalizer;
  static constexpr std::uint32_t kDefaultOptions = url_options::kDefault;

  explicit UrlNormalizer(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t Normalize(const UrlBytes* input, const std::uint32_t* mode, string_t* out) noexcept
      override;
  result_t Normalize(const UrlBytes* input, std::uint32_t reserved, const std::uint32_t* mode,
                     string_t* out) noexcept override;
  result_t Normalize(const UrlBytes* input, const std::uint32_t* mode, std::uint32_t options,
                     string_t* out) noexcept override;
  result_t Normalize(const UrlBytes* input, std::uint32_t reserved, const std::uint32_t* mode,
                     std::uint32_t options, string_t* out) noexcept override;

  result_t TransformToTechnical8(std::uint32_t reserved, std::uint32_t any_scheme_start,
                                 std::uint32_t normalize, const UrlText8* input,
                                 string_t* out) noexcept override;
  result_t TransformToTechnical16(std::uint32_t reserved, std::uint32_t any_scheme_start,
                                  std::uint32_t normalize, const UrlText16* input,
                                  string_t* out) noexcept override;
  result_t TransformToUserFriendly8(std::uint32_t reserved, std::uint32_t any_scheme_start,
                                    std::uint32_t normalize, const UrlText8* input,
                                    wstring_t* out) noexcept override;
  result_t TransformToUserFriendly16(std::uint32_t reserved, std::uint32_t any_scheme_start,
                                     std::uint32_t normalize, const UrlText16* input,
                                     wstring_t* out) noexcept override;

 private:
  result_t NormalizeBytes(const UrlBytes* input, bool any_scheme_start,
                          const std::uint32_t* mode, std::uint32_t options,
                          string_t* out) noexcept;
  template <class Text, class String>
  result_t Transform(const char* operation, std::uint32_t reserved,
                     std::uint32_t any_scheme_start, std::uint32_t normalize, const Text* input,
                     std::uint32_t mode, String* out) noexcept;
  // Parses `units` and writes the form of `mode` into `out`, which it
  // empties first (and leaves empty on failure). The request's buffers come
  // from `arena`.
  template <class String>
  result_t WriteUrl(const UnitBuffer& units, OptionWord options, std::uint32_t mode,
                    RequestArena& arena, String& out) noexcept;
};

// The URL normalizer's factory getter: 0 and the factory for 0x2bceb3a9,
// 0x80000043 and null for any other id.
result_t GetUrlNormalizerFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::network_services::url_normalizer
