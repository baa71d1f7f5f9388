// A tree shaped by a client's template out of a loaded tree. Every category
// id may occur once in the result, copied subtrees included; formats keep
// their registry ids. The loaded tree is only read, and its subcategory sets
// may form cycles (a category listed below its own descendant): copies are
// stopped by the duplicate-id rule, collections by visiting each category
// once. Both walk with an explicit stack, so a long chain of categories
// costs heap, not call depth.
#include <vector>

#include "format_recognizer/category_tree/category_tree.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::format_recognizer {
namespace {

constexpr const char* kCopyFormat = "format_recognizer::CategoryTree::TmplCopyFormat";
constexpr const char* kCopyFormatByIndex = "format_recognizer::CategoryTree::TmplCopyFormatByIndex";

// A position in the walk of a source category's subcategories.
struct Frame {
  // `source` indexes the loaded tree's categories, `target` those of the tree being built; the two
  // numberings are independent.
  std::uint32_t source;
  std::uint32_t target;
  // Stays valid while the new tree grows, as it points into a set of the loaded tree.
  std::set<std::uint32_t>::const_iterator next;
};

}  // namespace

result_t CategoryTree::CreateTreeFromTemplate(const CategoryTemplate* root_template,
                                              const CategoryTree* loaded, ITracer* tracer,
                                              CategoryTree** tree) noexcept {
  if (!root_template || !loaded || !tree) return results::kInvalidArgument;
  if (root_template->id != 1) {
    ZUN_TRACE_ERROR(tracer) << "format_recognizer::CategoryTree::CreateTreeFromTemplate"
                            << ": Root category has wrong ID, res=" << results::kInvalidArgument;
    return results::kInvalidArgument;
  }
  return Create(tracer, tree, [root_template, loaded](CategoryTree& made) {
    LoadContext context;
    context.source = loaded;
    // `Create` has already run `Reset`, so index 0 exists. Starting the stack with it gives
    // `context.top()` a value from the first call on.
    context.stack.assign(1, 0);
    return made.TmplProcessCategory(context, *root_template);
  });
}

// Handles one template node: obtain the category, pull in what `kind` asks for, apply the
// template's own texts and formats, then recurse into the children. Entries are addressed by
// `index` throughout, because adding categories may move the vector's storage.
result_t CategoryTree::TmplProcessCategory(LoadContext& context, const CategoryTemplate& category) {
  std::uint32_t index = 0;
  if (result_t r = TmplGetCategory(context, category.id, &index); Failed(r)) return r;
  std::uint32_t source = 0;
  // An id the loaded tree lacks, or uses for a format, is no error here: the category is still
  // made, and the reference kinds add nothing to it.
  const bool in_source = Succeeded(context.source->CategoryIndex(category.id, &source));
  result_t r = results::kOk;
  switch (category.kind) {
    case CategoryRefNone:
      break;
    case CategoryRefSubtree:
      if (in_source) r = TmplCopySubtree(context, index, source);
      break;
    case CategoryRefFormats:
      r = TmplCopyCategoryFormats(context, index);
      break;
    case CategoryRefSubtreeFormats:
      if (in_source) r = TmplCollectSubtreeFormats(context, index, source);
      break;
    default:
      ZUN_TRACE_ERROR(tracer_.get()) << "format_recognizer::CategoryTree::TmplProcessCategory"
                                     << ": Unknown category reference type "
                                     << static_cast<std::int32_t>(category.kind);
      return results::kInvalidArgument;
  }
  if (Failed(r)) return r;
  // Has to follow the switch, since a subtree copy writes the source's texts. An empty template
  // text keeps the copied one; the other kinds copy no texts, so there the field stays empty.
  if (!category.name.empty()) categories_[index].name = category.name;
  if (!category.description.empty()) categories_[index].description = category.description;
  for (std::uint32_t id : category.formats)
    if (result_t copied = TmplCopyFormat(context, index, id); Failed(copied)) return copied;
  // The template's children are ignored for a subtree reference; the subcategories come from the
  // loaded tree.
  if (category.kind == CategoryRefSubtree) return results::kOk;
  context.stack.push_back(index);
  for (const CategoryTemplate& child : category.children) {
    // Leaves the loop instead of returning, so the stack is popped on failure too.
    if (r = TmplProcessCategory(context, child); Failed(r)) break;
  }
  context.stack.pop_back();
  return Failed(r) ? r : results::kOk;
}

// Makes the category below `context.top()`, or hands out the root, which `Reset` already made,
// exactly once.
result_t CategoryTree::TmplGetCategory(LoadContext& context, std::uint32_t id,
                                       std::uint32_t* index) {
  std::uint32_t ref;
  if (!Find(id, &ref)) {
    *index = AddCategory(id, context.top());
    // Indexes `categories_` anew, because `AddCategory` may have moved the entries.
    categories_[context.top()].subcategories.insert(*index);
    return results::kOk;
  }
  // Only the root has reference 0; the first format's is 0x80000000. The first request for id 1
  // takes the root, and a second one falls through to the error, as does an id already held by a
  // format.
  if (ref == 0 && !(context.flags & kRootTaken)) {
    context.flags |= kRootTaken;
    *index = 0;
    return results::kOk;
  }
  ZUN_TRACE_ERROR(tracer_.get()) << "format_recognizer::CategoryTree::TmplGetCategory"
                                 << ": Category with duplicated ID found " << id;
  return results::kInvalidArgument;
}

// Copies depth first. `context.stack` grows and shrinks with `frames`, so `TmplGetCategory`
// attaches each new category to the copy of its source parent. For A containing B, the stack goes
// from [.., A] to [.., A, B] and back.
result_t CategoryTree::TmplCopySubtree(LoadContext& context, std::uint32_t target,
                                       std::uint32_t source) {
  const CategoryTree& from = *context.source;
  const std::size_t depth = context.stack.size();
  std::vector<Frame> frames;
  // Copies one category's texts and formats and opens the walk of its
  // subcategories below it.
  auto enter = [&](std::uint32_t source_index, std::uint32_t target_index) -> result_t {
    const CategoryEntry& entry = from.categories_[source_index];
    categories_[target_index].id = entry.id;
    categories_[target_index].name = entry.name;
    categories_[target_index].description = entry.description;
    for (std::uint32_t format : entry.formats)
      if (result_t r = TmplCopyFormatByIndex(context, target_index, format); Failed(r)) return r;
    frames.push_back({source_index, target_index, entry.subcategories.begin()});
    context.stack.push_back(target_index);
    return results::kOk;
  };
  // The caller has already obtained `target`, so it is entered directly; asking `TmplGetCategory`
  // again would report a duplicate.
  result_t r = enter(source, target);
  while (Succeeded(r) && !frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == from.categories_[frame.source].subcategories.end()) {
      frames.pop_back();
      context.stack.pop_back();
      continue;
    }
    // Advance the iterator before `enter`, whose `push_back` may move the frames and leave `frame`
    // dangling.
    const std::uint32_t sub = *frame.next++;
    std::uint32_t made = 0;
    // A source category reached a second time, by a cycle or a second path, fails here and with it
    // the whole build.
    r = TmplGetCategory(context, from.categories_[sub].id, &made);
    if (Succeeded(r)) r = enter(sub, made);
  }
  // After a failure, categories still open remain on the stack; this drops them. On success the
  // size already matches.
  context.stack.resize(depth);
  return Failed(r) ? r : results::kOk;
}

result_t CategoryTree::TmplCopyCategoryFormats(LoadContext& context, std::uint32_t target) {
  std::uint32_t source = 0;
  // The id is looked up here, so `TmplProcessCategory` needs no `in_source` check for this kind;
  // an absent category contributes no formats.
  if (Failed(context.source->CategoryIndex(categories_[target].id, &source))) return results::kOk;
  for (std::uint32_t format : context.source->categories_[source].formats)
    if (result_t r = TmplCopyFormatByIndex(context, target, format); Failed(r)) return r;
  return results::kOk;
}

// Links the formats of the whole source subtree to the single category `target`. No categories are
// made, so `context.stack` is left alone.
result_t CategoryTree::TmplCollectSubtreeFormats(LoadContext& context, std::uint32_t target,
                                                 std::uint32_t source) {
  const CategoryTree& from = *context.source;
  std::vector<bool> visited(from.categories_.size());
  std::vector<Frame> frames;
  auto enter = [&](std::uint32_t source_index) -> result_t {
    visited[source_index] = true;
    const CategoryEntry& entry = from.categories_[source_index];
    for (std::uint32_t format : entry.formats)
      if (result_t r = TmplCopyFormatByIndex(context, target, format); Failed(r)) return r;
    frames.push_back({source_index, target, entry.subcategories.begin()});
    return results::kOk;
  };
  result_t r = enter(source);
  while (Succeeded(r) && !frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == from.categories_[frame.source].subcategories.end()) {
      frames.pop_back();
      continue;
    }
    const std::uint32_t sub = *frame.next++;
    // In a cycle A, B, A the second A is skipped, which ends the walk. Unlike in
    // `TmplCopySubtree`, a repeated category is not an error.
    if (!visited[sub]) r = enter(sub);
  }
  return r;
}

result_t CategoryTree::TmplCopyFormat(LoadContext& context, std::uint32_t category,
                                      std::uint32_t id) {
  std::uint32_t ref;
  if (Find(id, &ref)) {
    if (!(ref & kFormatBit)) {
      ZUN_TRACE_ERROR(tracer_.get()) << kCopyFormat << ": Category and format share the same ID "
                                     << id;
      return results::kInvalidArgument;
    }
    // The format was copied earlier, so only a link is added: listed under two categories, it
    // stays one entry with two links.
    Link(category, ref & ~kFormatBit);
    return results::kOk;
  }
  std::uint32_t source = 0;
  // A format the loaded tree lacks is left out.
  if (Failed(context.source->FormatIndex(id, &source))) return results::kOk;
  // `AddFormat` returns the index in the new tree, which may differ from `source`.
  Link(category, AddFormat(context.source->formats_[source]));
  return results::kOk;
}

result_t CategoryTree::TmplCopyFormatByIndex(LoadContext& context, std::uint32_t category,
                                             std::uint32_t source_format) {
  // Refers to the loaded tree, so `AddFormat` growing this tree's `formats_` cannot invalidate it.
  const FormatEntry& from = context.source->formats_[source_format];
  std::uint32_t ref;
  if (!Find(from.id, &ref)) {
    Link(category, AddFormat(from));
    return results::kOk;
  }
  // Happens when the template gives a category an id that the loaded tree uses for a format, and
  // that format is then copied.
  if (!(ref & kFormatBit)) {
    ZUN_TRACE_ERROR(tracer_.get()) << kCopyFormatByIndex
                                   << ": Category and format share the same ID " << from.id;
    return results::kInvalidArgument;
  }
  Link(category, ref & ~kFormatBit);
  return results::kOk;
}

}  // namespace zun::format_recognizer
