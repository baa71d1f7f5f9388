#include "network_services/source/url_normalizer/path_cleanup.h"

#include <cstddef>

namespace zun::network_services::url_normalizer {

namespace {

void EmitRange(PieceList& out, const Piece& piece, std::size_t begin, std::size_t end) {
  out.push_back(Piece{piece.data + begin, end - begin});
}

// Every run of two or more "/" within the piece leaves one "/".
void CollapseSlashes(const Piece& piece, PieceList& out) {
  const char16_t* const p = piece.data;
  const std::size_t n = piece.length;
  std::size_t mark = 0;
  std::size_t i = 0;
  while (i + 1 < n) {
    if (p[i] == u'/' && p[i + 1] == u'/') {
      if (i != 0) EmitRange(out, piece, mark, i);
      mark = i + 1;
      while (mark + 1 < n && p[mark + 1] == u'/') ++mark;
      i = mark + 1;
    } else {
      ++i;
    }
  }
  if (mark < n) EmitRange(out, piece, mark, n);
}

// "/." followed by "/" or the end of the piece, at `i`.
bool IsDotSegment(const char16_t* p, std::size_t n, std::size_t i) noexcept {
  return i + 1 < n && p[i] == u'/' && p[i + 1] == u'.' && (i + 2 == n || p[i + 2] == u'/');
}

// Every "/." segment goes.
void RemoveDotSegments(const Piece& piece, PieceList& out) {
  const char16_t* const p = piece.data;
  const std::size_t n = piece.length;
  std::size_t mark = 0;
  std::size_t i = 0;
  while (i < n) {
    if (IsDotSegment(p, n, i)) {
      if (i > mark) EmitRange(out, piece, mark, i);
      mark = i + 2;
      while (IsDotSegment(p, n, mark)) mark += 2;
      i = mark;
    } else {
      ++i;
    }
  }
  if (mark < n) EmitRange(out, piece, mark, n);
}

// Builds a new list piece by piece with `split` and puts it in place of
// `pieces`.
template <class Split>
void Rebuild(PieceList& pieces, vector_cache<Piece>& pool, Split split) {
  PooledArray<Piece> accumulated(pool);
  for (const Piece& piece : pieces) {
    PooledArray<Piece> parts(pool);
    split(piece, *parts);
    accumulated->append(parts->data(), parts->size());
  }
  pieces.clear();
  pieces.append(accumulated->data(), accumulated->size());
}

bool HasTwoDots(const PieceList& pieces) noexcept {
  for (const Piece& piece : pieces)
    for (std::size_t i = 0; i + 1 < piece.length; ++i)
      if (piece.data[i] == u'.' && piece.data[i + 1] == u'.') return true;
  return false;
}

// Drops the last segment of `text`: its trailing "/", then its other units,
// then the "/" before them. Nothing happens on an empty text, so ".." above
// the root vanishes.
void DropLastSegment(UnitBuffer& text) noexcept {
  while (!text.empty() && text.back() == u'/') text.pop_back();
  while (!text.empty() && text.back() != u'/') text.pop_back();
  while (!text.empty() && text.back() == u'/') text.pop_back();
}

void ResolveDotDotSegments(PieceList& pieces, UnitBuffer& scratch) {
  std::size_t total = 0;
  for (const Piece& piece : pieces) total += piece.length;
  scratch.reserve(total);
  scratch.clear();
  for (const Piece& piece : pieces) {
    const char16_t* const p = piece.data;
    const std::size_t n = piece.length;
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] == u'/' && i + 2 < n && p[i + 1] == u'.' && p[i + 2] == u'.' &&
          (i + 3 == n || p[i + 3] == u'/')) {
        DropLastSegment(scratch);
        i += 2;
      } else {
        scratch.push_back(p[i]);
      }
    }
  }
  pieces.clear();
  if (!scratch.empty()) pieces.push_back(Piece{scratch.data(), scratch.size()});
}

void RemoveTrailingSlashes(PieceList& pieces) noexcept {
  if (pieces.empty()) return;
  Piece& last = pieces.back();
  while (last.length > 0 && last.data[last.length - 1] == u'/') --last.length;
  if (last.length == 0) pieces.pop_back();
}

}  // namespace

void CleanPath(PieceList& pieces, UnitBuffer& scratch, OptionWord options,
               vector_cache<Piece>& piece_pool) {
  Rebuild(pieces, piece_pool, CollapseSlashes);
  Rebuild(pieces, piece_pool, RemoveDotSegments);
  if (HasTwoDots(pieces)) ResolveDotDotSegments(pieces, scratch);
  if (!(options & option::kKeepTrailingSlash)) RemoveTrailingSlashes(pieces);
}

}  // namespace zun::network_services::url_normalizer
