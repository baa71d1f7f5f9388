// International host names in the host pipeline: the technical form writes
// every label with non-ASCII characters as "xn--" and its punycode, the
// user-friendly form decodes "xn--" labels, except a label whose text holds a
// label separator or does not encode back to the label: that one keeps its
// "xn--" form, so the text shown names the URL's host. A host that does not
// convert stays as written, silently.
#pragma once

#include <string_view>

#include "network_services/source/url_normalizer/options.h"
#include "network_services/source/url_normalizer/url_parts.h"

namespace zun::network_services::url_normalizer {

// Converts `host` into `out` as the option word asks (kHostToAce for a host
// with a unit above 0x7F, else kHostFromAce for a host that holds "xn--" in
// any case); false when nothing was converted. A host with ASCII characters
// other than letters, digits, "-", "_" and "." is never converted.
bool ConvertHost(OptionWord options, std::u16string_view host, UnitBuffer& out);

}  // namespace zun::network_services::url_normalizer
