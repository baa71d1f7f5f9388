// The format registry file read through a storage node: sections, the tree
// of categories, formats and references, their attributes, and the failure
// lines (docs/formats/format_registry.md). Every failure ends the build.
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <cstring>
#include <string_view>

#include "format_recognizer/category_tree/category_tree.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/serialization/variant.h"

namespace zun::format_recognizer {
namespace {

using data_storage::IStorageNode;
namespace tags = variant_tags;

// Element and attribute names arrive cut to this size minus one.
constexpr std::uint32_t kNameBuffer = 24;

// These strings open the trace lines, followed by a colon and the message. The tests compare whole
// lines, so a changed spelling here makes them fail.
constexpr const char* kInternalCreateTree = "format_recognizer::CategoryTree::InternalCreateTree";
constexpr const char* kWalkSubnodes = "format_recognizer::CategoryTree::WalkSubnodes";
constexpr const char* kWalkAttributes = "format_recognizer::CategoryTree::WalkAttributes";
constexpr const char* kProcessDataFormats =
    "format_recognizer::CategoryTree::XMLProcessDataFormats";
constexpr const char* kProcessCategoriesTree =
    "format_recognizer::CategoryTree::XMLProcessCategoriesTree";
constexpr const char* kProcessCategories = "format_recognizer::CategoryTree::XMLProcessCategories";
constexpr const char* kProcessFormats = "format_recognizer::CategoryTree::XMLProcessFormats";
constexpr const char* kSetupCategory = "format_recognizer::CategoryTree::XMLSetupCategory";
constexpr const char* kSetupFormat = "format_recognizer::CategoryTree::XMLSetupFormat";
constexpr const char* kSetupFormatRef = "format_recognizer::CategoryTree::XMLSetupFormatRef";

// One table serves both element and attribute names. The longest entry, categories_tree, has 15
// characters; an entry above 23 could never match, because names arrive cut to that length. The
// codes show up in the "Wrong node" and "Unknown attribute" lines, such as 4 for formats and 12
// for mime, so renumbering them changes the trace.
constexpr struct {
  const char* name;
  std::int32_t code;
} kItemNames[] = {
    {"data_formats", CategoryTree::kDataFormats},
    {"categories_tree", CategoryTree::kCategoriesTree},
    {"categories", CategoryTree::kCategories},
    {"formats", CategoryTree::kFormats},
    {"category", CategoryTree::kCategory},
    {"format", CategoryTree::kFormat},
    {"format_ref", CategoryTree::kFormatRef},
    {"id", CategoryTree::kId},
    {"name", CategoryTree::kName},
    {"description", CategoryTree::kDescription},
    {"extensions", CategoryTree::kExtensions},
    {"mime", CategoryTree::kMime},
};

// A ";" list: every piece kept, empty ones too, nothing trimmed.
std::vector<wstring_t> SplitList(const wstring_t& value) {
  // The pieces are views into the text of value, which has to stay alive until the list below is
  // filled.
  std::vector<std::u16string_view> pieces;
  const std::u16string_view text = value.view();
  // Adjacent separators are not merged: "doc;;rtf" gives "doc", "" and "rtf". An empty value gives
  // one empty piece, not an empty list.
  boost::split(pieces, text, boost::is_any_of(u";"));
  std::vector<wstring_t> list;
  list.reserve(pieces.size());
  for (std::u16string_view piece : pieces) list.emplace_back(piece);
  return list;
}

// The attributes both kinds of entry take: "id" (read already), "name" and
// "description". False for any other code.
bool SetEntryText(std::int32_t code, const wstring_t& value, wstring_t& name,
                  wstring_t& description) {
  if (code == CategoryTree::kName)
    name = value;
  else if (code == CategoryTree::kDescription)
    description = value;
  else if (code != CategoryTree::kId)
    return false;
  // Also reached for "id", which changes nothing here. If it were reported as unknown, each entry
  // would draw a notice, since every entry carries an id.
  return true;
}

// The "id" attribute as an unsigned 32-bit number.
result_t ReadId(IStorageNode* node, std::uint32_t* id) {
  // The variant is given its type before the call, so the node delivers a number instead of text.
  // "seven" then fails with kInvalidType, while 0x100000005 is cut to its low 32 bits and reads as
  // 5.
  Variant value = Variant::Of<tags::kUInt32>(0);
  const result_t r = node->GetValue("id", &value, nullptr);
  // The node's own code is passed on and *id keeps its old value. The callers add the trace line,
  // since only they know whether a category or a format was being read.
  if (Failed(r)) return r;
  *id = *value.Value<tags::kUInt32>();
  return results::kOk;
}

}  // namespace

result_t CategoryTree::CreateTree(IStorageNode* root, ITracer* tracer,
                                  CategoryTree** tree) noexcept {
  // A null root is refused before Create runs, so it leaves no trace line.
  if (!root) return results::kInvalidArgument;
  return Create(tracer, tree, [root](CategoryTree& made) {
    // A context lasts for one build. Its source stays unset here, so new entries start without
    // inherited texts.
    LoadContext context;
    return made.InternalCreateTree(root, context);
  });
}

result_t CategoryTree::CreateLocalizedTree(IStorageNode* root, const CategoryTree* base,
                                           ITracer* tracer, CategoryTree** tree) noexcept {
  // Both pointers are checked before any work, because the build reads from base as soon as it
  // meets an entry that base may know.
  if (!root || !base) return results::kInvalidArgument;
  return Create(tracer, tree, [root, base](CategoryTree& made) {
    LoadContext context;
    // The source is consulted in two ways: a flat list copies the whole base first, whereas a
    // categories_tree section takes over single entries as their ids come up.
    context.source = base;
    return made.InternalCreateTree(root, context);
  });
}

// Runs in two passes. The walk adds the entries and links what it can; references to formats not
// yet seen wait in context.pending and are linked afterwards, when every id in the file is known.
result_t CategoryTree::InternalCreateTree(IStorageNode* root, LoadContext& context) {
  // Has to come before the walk, which takes index 0 to be the root category.
  Reset();
  char name[kNameBuffer];
  std::uint32_t size = kNameBuffer;
  if (Failed(root->GetName(name, &size)))
    return Fail(kInternalCreateTree, "Cannot retrieve child node name", results::kInvalidArgument);
  // An unknown root name gives two lines: AnalyzeXMLItemName reports the name itself, then Fail
  // reports the rule it breaks.
  if (AnalyzeXMLItemName(name) != kDataFormats)
    return Fail(kInternalCreateTree, "Root node must be <data_formats>",
                results::kInvalidArgument);
  if (result_t r = WalkSubnodes(context, root, &CategoryTree::XMLProcessDataFormats); Failed(r))
    return r;
  // Each pending pair holds the index of the category that contains the reference and the id of
  // the wanted format.
  for (const auto& [category, format_id] : context.pending) {
    std::uint32_t ref;
    // A reference to an id found nowhere is only noted, and the load goes on without that link.
    if (!Find(format_id, &ref)) {
      ZUN_TRACE_NOTICE(tracer_.get())
          << kInternalCreateTree << ": Cannot resolve reference to format " << format_id
          << " from category " << categories_[category].id;
      continue;
    }
    // Find returns categories and formats through one number: with kFormatBit set the rest is an
    // index into formats_, without it the number is an index into categories_. A reference that
    // hits a category ends the build.
    if (!(ref & kFormatBit)) {
      ZUN_TRACE_ERROR(tracer_.get())
          << kInternalCreateTree << ": <format_ref> references category " << format_id
          << " from category " << categories_[category].id;
      return results::kInvalidArgument;
    }
    // The bit has to be removed first, as Link takes a plain index.
    Link(category, ref & ~kFormatBit);
  }
  return results::kOk;
}

// Compares whole names with regard to case. An unknown name is traced as an error, but whether it
// stops the load is up to the handler: a wrong element does, a wrong attribute does not.
std::int32_t CategoryTree::AnalyzeXMLItemName(const char* name) const noexcept {
  for (const auto& item : kItemNames)
    if (std::strcmp(item.name, name) == 0) return item.code;
  ZUN_TRACE_ERROR(tracer_.get()) << "format_recognizer::CategoryTree::AnalyzeXMLItemName"
                                 << ": Unknown xml name - " << name;
  return kUnknownItem;
}

// Calls the handler for each child in document order and stops at the first failure. The handler
// gets the code of the child's name, kUnknownItem included, and has to refuse the codes it does
// not accept. A node without children gives kOk.
result_t CategoryTree::WalkSubnodes(LoadContext& context, IStorageNode* node,
                                    NodeHandler handler) {
  std::uint32_t count = 0;
  if (result_t r = node->GetNodesCount(&count); Failed(r)) return r;
  result_t last = results::kOk;
  for (std::uint32_t i = 0; i < count; ++i) {
    char name[kNameBuffer];
    // Set anew for each child, because the call takes the size by pointer and may change it.
    std::uint32_t size = kNameBuffer;
    if (result_t r = node->GetNodeName(i, name, &size); Failed(r))
      return Fail(kWalkSubnodes, "Cannot retrieve child node name", r);
    // Holds the child while its handler runs, including the whole subtree below it, and lets go of
    // it at the end of the pass.
    InterfacePtr<IStorageNode> child;
    if (result_t r = node->GetNode(i, child.Out()); Failed(r))
      return Fail(kWalkSubnodes, "Cannot retrieve child node", r);
    last = (this->*handler)(context, AnalyzeXMLItemName(name), child.get());
    if (Failed(last)) return last;
  }
  return last;
}

// The index points into categories_ or formats_ depending on the handler, so the two must be
// passed as a matching pair.
result_t CategoryTree::WalkAttributes(IStorageNode* element, std::uint32_t index,
                                      AttributeHandler handler) {
  std::uint32_t count = 0;
  if (result_t r = element->GetValuesCount(&count); Failed(r)) return r;
  for (std::uint32_t i = 0; i < count; ++i) {
    char name[kNameBuffer];
    std::uint32_t size = kNameBuffer;
    if (result_t r = element->GetValueName(i, name, &size); Failed(r))
      return Fail(kWalkAttributes, "Cannot retrieve node attribute name", r);
    // Each value is asked for as text here, "id" too, although ReadId has already read that one as
    // a number.
    Variant value = Variant::Of<tags::kWideString>(wstring_t());
    if (result_t r = element->GetValue(i, &value, nullptr); Failed(r))
      return Fail(kWalkAttributes, "Cannot retrieve attribute value", r);
    const result_t r =
        (this->*handler)(AnalyzeXMLItemName(name), index, *value.Value<tags::kWideString>());
    if (Failed(r)) return r;
  }
  return results::kOk;
}

result_t CategoryTree::XMLProcessDataFormats(LoadContext& context, std::int32_t code,
                                             IStorageNode* node) {
  switch (code) {
    case kCategoriesTree:
      // The two layouts exclude each other in either order. The flags remember earlier sections,
      // so an empty categories element is enough to rule out a later categories_tree.
      if (context.flags & (kInCategories | kInFormats))
        return Fail(kProcessDataFormats,
                    "Malformed XML - <categories_tree> is mixed with <categories> or <formats>",
                    results::kInvalidType);
      context.flags |= kInTree;
      // Each section starts again at index 0, the root. A second categories_tree therefore adds to
      // the same root instead of replacing the first.
      context.stack.assign(1, 0);
      return WalkSubnodes(context, node, &CategoryTree::XMLProcessCategoriesTree);
    case kCategories:
    case kFormats: {
      const bool categories = code == kCategories;
      // Only the tree layout is refused here; categories and formats may stand side by side or
      // repeat.
      if (context.flags & kInTree)
        return Fail(kProcessDataFormats,
                    categories ? "Malformed XML - <categories> is mixed with <categories_tree>"
                               : "Malformed XML - <formats> is mixed with <categories_tree>",
                    results::kInvalidType);
      context.flags |= categories ? kInCategories : kInFormats;
      context.stack.assign(1, 0);
      // A flat list overrides entries of the base tree, so the tree starts
      // as its copy.
      if (context.source && !(context.flags & kBaseCopied)) {
        // Done once per build, so that a formats section does not undo what an earlier categories
        // section has overridden. Once kBaseCopied is set, the setup methods stop looking into the
        // source, since its ids are already in this tree.
        CopyFrom(*context.source);
        context.flags |= kBaseCopied;
      }
      return WalkSubnodes(context, node,
                          categories ? &CategoryTree::XMLProcessCategories
                                     : &CategoryTree::XMLProcessFormats);
    }
    default:
      ZUN_TRACE_ERROR(tracer_.get()) << kProcessDataFormats << ": Wrong node - " << code;
      return results::kInvalidArgument;
  }
}

result_t CategoryTree::XMLProcessCategoriesTree(LoadContext& context, std::int32_t code,
                                                IStorageNode* node) {
  switch (code) {
    case kCategory: {
      std::uint32_t index = 0;
      // Must run before the push: the setup takes the top of the stack as the parent of the new
      // category.
      if (result_t r = XMLSetupCategory(context, node, &index); Failed(r)) return r;
      // While the children are walked, this category is the top, so nested categories, formats and
      // references attach to it. The pop runs on failure as well, which keeps pushes and pops
      // paired.
      context.stack.push_back(index);
      const result_t r = WalkSubnodes(context, node, &CategoryTree::XMLProcessCategoriesTree);
      context.stack.pop_back();
      return r;
    }
    case kFormat:
      if (result_t r = XMLSetupFormat(context, node); Failed(r)) return r;
      // Comes after the setup, so a fault in the entry itself, such as a missing id, is reported
      // ahead of its subnodes.
      return CheckNoSubnodes(kProcessCategoriesTree,
                             "Malformed XML - <format> cannot contain subnodes", node);
    case kFormatRef:
      // Only the id of a reference is read; any other attribute on it passes without a notice.
      if (result_t r = XMLSetupFormatRef(context, node); Failed(r)) return r;
      return CheckNoSubnodes(kProcessCategoriesTree,
                             "Malformed XML - <format_ref> cannot contain subnodes", node);
    default:
      ZUN_TRACE_ERROR(tracer_.get()) << kProcessCategoriesTree << ": Wrong node - " << code;
      return results::kInvalidArgument;
  }
}

// The flat form of a category: the same setup as in the tree, but with kInTree clear, so nothing
// is linked, and with nesting refused.
result_t CategoryTree::XMLProcessCategories(LoadContext& context, std::int32_t code,
                                            IStorageNode* node) {
  if (code != kCategory) {
    ZUN_TRACE_ERROR(tracer_.get()) << kProcessCategories << ": Wrong node - " << code;
    return results::kInvalidArgument;
  }
  std::uint32_t index = 0;
  if (result_t r = XMLSetupCategory(context, node, &index); Failed(r)) return r;
  return CheckNoSubnodes(kProcessCategories, "Malformed XML - <category> cannot contain subnodes",
                         node);
}

// Formats listed here get their attributes but no category. Links copied from a base tree are not
// touched by this method.
result_t CategoryTree::XMLProcessFormats(LoadContext& context, std::int32_t code,
                                         IStorageNode* node) {
  if (code != kFormat) {
    ZUN_TRACE_ERROR(tracer_.get()) << kProcessFormats << ": Wrong node - " << code;
    return results::kInvalidArgument;
  }
  if (result_t r = XMLSetupFormat(context, node); Failed(r)) return r;
  return CheckNoSubnodes(kProcessFormats, "Malformed XML - <format> cannot contain subnodes", node);
}

result_t CategoryTree::CheckNoSubnodes(const char* function, const char* message,
                                       IStorageNode* node) const {
  std::uint32_t count = 0;
  // The caller passes its own name and message, so the trace line names the section in which the
  // subnode was found.
  if (Succeeded(node->GetNodesCount(&count)) && count > 0)
    return Fail(function, message, results::kInvalidType);
  return results::kOk;
}

// Finds or adds the category for the node's id and gives back its index. An id seen before reuses
// its entry: the parent stays the first one, and later attributes overwrite only the fields they
// name.
result_t CategoryTree::XMLSetupCategory(LoadContext& context, IStorageNode* node,
                                        std::uint32_t* index) {
  std::uint32_t id = 0;
  if (result_t r = ReadId(node, &id); Failed(r))
    return Fail(kSetupCategory, "Cannot retrieve category Id", r);
  std::uint32_t ref;
  if (Find(id, &ref)) {
    if (ref & kFormatBit) {
      ZUN_TRACE_ERROR(tracer_.get()) << kSetupCategory
                                     << ": Category and format share the same ID " << id;
      return results::kInvalidArgument;
    }
    *index = ref;
  } else {
    std::uint32_t source_ref;
    // With the base already copied, Find above would have met the id, so the source matters only
    // for the tree layout. source_ref is set only when in_source is true and must not be read
    // otherwise.
    const bool in_source = context.source && !(context.flags & kBaseCopied) &&
                           context.source->Find(id, &source_ref);
    if (in_source && (source_ref & kFormatBit)) {
      ZUN_TRACE_ERROR(tracer_.get()) << kSetupCategory
                                     << ": Category and format in parent tree share the same ID "
                                     << id;
      return results::kInvalidArgument;
    }
    *index = AddCategory(id, context.top());
    // Only the texts come over. The links of the base category stay behind, because in this layout
    // the new file decides the nesting.
    if (in_source) {
      const CategoryEntry& from = context.source->categories_[source_ref];
      categories_[*index].name = from.name;
      categories_[*index].description = from.description;
    }
  }
  // The comparison keeps a category from becoming its own child: a category element with id 1
  // directly under categories_tree names the root, which is also the top of the stack. The parent
  // was stored by AddCategory; this adds the link downwards.
  if ((context.flags & kInTree) && *index != context.top())
    categories_[context.top()].subcategories.insert(*index);
  return WalkAttributes(node, *index, &CategoryTree::XMLProcessCategoryAttribute);
}

// Works as XMLSetupCategory does, with the test on kFormatBit reversed, since both kinds share one
// range of ids.
result_t CategoryTree::XMLSetupFormat(LoadContext& context, IStorageNode* node) {
  std::uint32_t id = 0;
  if (result_t r = ReadId(node, &id); Failed(r))
    return Fail(kSetupFormat, "Cannot retrieve format Id", r);
  std::uint32_t ref, index;
  if (Find(id, &ref)) {
    if (!(ref & kFormatBit)) {
      ZUN_TRACE_ERROR(tracer_.get()) << kSetupFormat
                                     << ": Format and category share the same ID " << id;
      return results::kInvalidArgument;
    }
    index = ref & ~kFormatBit;
  } else {
    std::uint32_t source_ref;
    const bool in_source = context.source && !(context.flags & kBaseCopied) &&
                           context.source->Find(id, &source_ref);
    if (in_source && !(source_ref & kFormatBit)) {
      ZUN_TRACE_ERROR(tracer_.get()) << kSetupFormat
                                     << ": Format and category in parent tree share the same ID "
                                     << id;
      return results::kInvalidArgument;
    }
    if (in_source) {
      // The base entry is the starting point, and the attributes walked below replace just the
      // fields this file names.
      index = AddFormat(context.source->formats_[source_ref & ~kFormatBit]);
    } else {
      FormatEntry fresh;
      fresh.id = id;
      index = AddFormat(fresh);
    }
  }
  // Runs for a known format too, so a format element repeated under another category gains a
  // second link.
  if (context.flags & kInTree) Link(context.top(), index);
  return WalkAttributes(node, index, &CategoryTree::XMLProcessFormatAttribute);
}

// Links at once when the format is known and defers otherwise. Find searches this tree only, so a
// format that exists just in the base tree ends as the unresolved notice of InternalCreateTree.
result_t CategoryTree::XMLSetupFormatRef(LoadContext& context, IStorageNode* node) {
  std::uint32_t id = 0;
  if (result_t r = ReadId(node, &id); Failed(r))
    return Fail(kSetupFormatRef, "Cannot retrieve format Id", r);
  std::uint32_t ref;
  if (!Find(id, &ref)) {
    // The format may come later in the file.
    context.pending.emplace_back(context.top(), id);
    return results::kOk;
  }
  if (!(ref & kFormatBit)) {
    ZUN_TRACE_ERROR(tracer_.get()) << kSetupFormatRef << ": <format_ref> references category "
                                   << id;
    return results::kInvalidArgument;
  }
  Link(context.top(), ref & ~kFormatBit);
  return results::kOk;
}

result_t CategoryTree::XMLProcessCategoryAttribute(std::int32_t code, std::uint32_t index,
                                                   const wstring_t& value) {
  // The reference is used only within this call, which adds no entries; categories_ may grow
  // between calls, hence the index as parameter.
  CategoryEntry& entry = categories_[index];
  if (!SetEntryText(code, value, entry.name, entry.description))
    ZUN_TRACE_NOTICE(tracer_.get())
        << "format_recognizer::CategoryTree::XMLProcessCategoryAttribute"
        << ": Unknown attribute - skip, " << code;
  return results::kOk;
}

result_t CategoryTree::XMLProcessFormatAttribute(std::int32_t code, std::uint32_t index,
                                                 const wstring_t& value) {
  // A list attribute replaces the whole list, also one taken over from a base tree. An unknown
  // attribute is noted and skipped, so this method does not end a build.
  FormatEntry& entry = formats_[index];
  if (code == kExtensions)
    entry.extensions = SplitList(value);
  else if (code == kMime)
    entry.mimeTypes = SplitList(value);
  else if (!SetEntryText(code, value, entry.name, entry.description))
    ZUN_TRACE_NOTICE(tracer_.get())
        << "format_recognizer::CategoryTree::XMLProcessFormatAttribute"
        << ": Unknown attribute - skip, " << code;
  return results::kOk;
}

}  // namespace zun::format_recognizer
