// Path cleanup: runs of "/" become one, "." and ".." segments are resolved
// and, unless the request keeps it, trailing "/" goes. It works on the
// pieces of the path token and moves only their boundaries, except where a
// ".." can be present: then the path is copied once into the scratch buffer.
#pragma once

#include "network_services/source/url_normalizer/options.h"
#include "network_services/source/url_normalizer/url_parts.h"
#include "network_services/source/url_normalizer/vector_cache.h"

namespace zun::network_services::url_normalizer {

// Replaces `pieces` with the cleaned path, possibly no piece at all.
// `scratch` may receive the text the pieces then point into.
void CleanPath(PieceList& pieces, UnitBuffer& scratch, OptionWord options,
               vector_cache<Piece>& piece_pool);

}  // namespace zun::network_services::url_normalizer
