// The tokenizer: one pass over a URL's UTF-16 text that hands each component
// it recognises, and each separator, to a sink in the order of the text. It
// decides what is a scheme, user name, password, host, port, path, query and
// fragment; it changes no character.
#pragma once

#include <string_view>

#include "network_services/source/url_normalizer/options.h"
#include "network_services/source/url_normalizer/url_parts.h"

namespace zun::network_services::url_normalizer {

class TokenSink {
 public:
  // Separators arrive as the constant texts ":", "@" and "://".
  virtual void AddToken(TokenKind kind, std::u16string_view text) = 0;

 protected:
  ~TokenSink() = default;
};

// False when a delimiter stands where no component can be; the tokens
// already given are then to be thrown away. The opaque schemes change
// `options` for the rest of the URL: "news" (and "n", "ne", "new") preserves
// case and reads the rest as a path; "mailto" (and its beginnings) keeps
// everything after ":" as one query, in its case, decoded loosely.
// `any_scheme_start` lets a scheme before "//" begin with any character.
// Exceptions of the sink pass through.
bool Tokenize(std::u16string_view text, OptionWord& options, bool any_scheme_start,
              TokenSink& sink);

}  // namespace zun::network_services::url_normalizer
