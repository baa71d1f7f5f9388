/*
 * Translates the caller's mode and public options into the option word that steers a request.
 * BuildTransformWord starts from the word BuildOptionWord gives for the default options and
 * adjusts it.
 */
#include "network_services/source/url_normalizer/options.h"

#include "zun/network/url_normalizer.h"
#include "zun/rtl/exception.h"

namespace zun::network_services::url_normalizer {

namespace {

struct PublicBit {
  std::uint32_t public_bit;
  OptionWord word_bit;
};

// Public bits without a row here are ignored. kKeepPassword and kKeepFragment have no row, so only
// BuildTransformWord sets them.
constexpr PublicBit kPublicBits[] = {
    {url_options::kKeepScheme, option::kKeepScheme},
    {url_options::kKeepUserName, option::kKeepUserName},
    {url_options::kKeepPort, option::kKeepPort},
    {url_options::kKeepPath, option::kKeepPath},
    {url_options::kKeepQuery, option::kKeepQuery},
    {url_options::kKeepTrailingSlash, option::kKeepTrailingSlash},
    {url_options::kPreserveCase, option::kPreserveCase},
};

}  // namespace

OptionWord BuildOptionWord(bool any_scheme_start, std::uint32_t mode,
                           std::uint32_t public_options) {
  // Without this check a mode of 2 would fall into the else branch and pass as user-friendly.
  if (mode > url_modes::kUserFriendly) throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
  // With no public bits set, the technical word comes to 0x60601 and the user-friendly one to
  // 0x8A01.
  OptionWord word = option::kDecodeEscapes | option::kCleanUp;
  if (mode == url_modes::kTechnical)
    word |= option::kHostToAce | option::kSpaceAsPercent20 | option::kStrictDecoding;
  else
    word |= option::kHostFromAce | option::kPlusAsSpace;
  for (const PublicBit& bit : kPublicBits)
    if (public_options & bit.public_bit) word |= bit.word_bit;
  if (any_scheme_start) word |= option::kAnySchemeStart;
  return word;
}

OptionWord BuildTransformWord(bool any_scheme_start, std::uint32_t mode, bool normalize) {
  OptionWord word = BuildOptionWord(any_scheme_start, mode, url_options::kDefault);
  if (!normalize) {
    // The bits chosen by mode and kDecodeEscapes stay set, so escapes and the host are still
    // handled as the mode asks.
    word &= ~option::kCleanUp;
    word |= option::kKeepScheme | option::kKeepUserName | option::kKeepPassword |
            option::kKeepPath | option::kKeepPort | option::kKeepQuery | option::kKeepFragment |
            option::kPreserveCase;
  }
  return word;
}

}  // namespace zun::network_services::url_normalizer
