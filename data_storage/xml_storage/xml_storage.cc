#include "data_storage/xml_storage/xml_storage.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <tinyxml.h>

#include "data_storage/storage_node/file_replace.h"
#include "data_storage/storage_node/name_buffer.h"
#include "data_storage/storage_node/stream_text.h"
#include "data_storage/xml_storage/xml_doctype.h"
#include "data_storage/xml_storage/xml_names.h"
#include "data_storage/xml_storage/xml_nesting.h"
#include "data_storage/xml_storage/xml_parse_error.h"
#include "data_storage/xml_storage/xml_printer.h"
#include "data_storage/xml_storage/xml_value_text.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/file_io.h"
#include "zun/rtl/result_text.h"
#include "zun/rtl/wide_utf8.h"

namespace zun::data_storage {
namespace {

constexpr char kSourceFile[] = "source\\xml_storage";
constexpr char kRootName[] = "root";
constexpr std::size_t kFormatBuffer = 255;
// The parser may step a few bytes past the terminator after a multi-byte
// character cut off by the end of the text; these zeros keep it inside.
constexpr std::size_t kPadding = 8;

TiXmlElement* ChildAt(TiXmlElement* element, std::uint32_t index) noexcept {
  TiXmlElement* child = element->FirstChildElement();
  for (; child && index > 0; --index) child = child->NextSiblingElement();
  return child;
}

TiXmlAttribute* AttributeAt(TiXmlElement* element, std::uint32_t index) noexcept {
  TiXmlAttribute* attribute = element->FirstAttribute();
  for (; attribute && index > 0; --index) attribute = attribute->Next();
  return attribute;
}

TiXmlAttribute* FindAttribute(TiXmlElement* element, const std::string& name) noexcept {
  for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (a->NameTStr() == name) return a;
  }
  return nullptr;
}

// The element text: the first child when it is a text node.
const std::string* ElementText(TiXmlElement* element) noexcept {
  TiXmlNode* first = element->FirstChild();
  const TiXmlText* text = first ? first->ToText() : nullptr;
  return text ? &text->ValueStr() : nullptr;
}

bool WantsCData(const std::string& text) noexcept {
  return text.find_first_of("\"'&<>\r\n") != std::string::npos &&
         text.find("]]>") == std::string::npos;
}

}  // namespace

XmlStorage::XmlStorage(IServiceLocator* locator)
    : ServiceObject(locator), file_medium_(allocator()) {}

XmlStorage::XmlStorage(IServiceLocator* locator, XmlStorage* root, TiXmlElement* element,
                       bool read_only, std::uint32_t options, std::uint32_t depth)
    : ServiceObject(locator),
      root_(root),
      element_(element),
      read_only_(read_only),
      options_(options),
      depth_(depth) {
  root_->nodes_.push_back(this);
}

XmlStorage::~XmlStorage() {
  if (root_) {
    auto& nodes = root_->nodes_;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), this), nodes.end());
    return;
  }
  // The result has nowhere to go; Flush lets nothing out.
  if (document_ && has_medium() && !read_only_ && modified_) (void)Flush();
}

bool XmlStorage::has_medium() const noexcept {
  return wide_medium_ || stream_medium_ || !file_medium_.empty();
}

bool XmlStorage::modified() const noexcept { return root_ ? root_->modified_ : modified_; }

void XmlStorage::MarkModified() noexcept { root()->modified_ = true; }

bool XmlStorage::CanInitialise() const noexcept { return ZUN_INTERNAL_CHECK(!root_ && !document_); }

// ---- Reading documents ----

void XmlStorage::NewDocument(const std::string& root_name) {
  auto document = std::make_unique<TiXmlDocument>();
  TiXmlElement* element = new TiXmlElement(root_name);
  if (!document->LinkEndChild(element)) throw CheckFailedException(kSourceFile, __LINE__);
  document_ = std::move(document);
  element_ = element;
  modified_ = true;
}

void XmlStorage::Parse(const char* text, XmlParseError* error) {
  XmlParseError local;
  XmlParseError& record = error ? *error : local;
  record = XmlParseError{};
  std::string buffer(text);
  buffer.append(kPadding, '\0');

  // The parser would stop at the declarations of an internal subset, before
  // the root element.
  const std::optional<InternalSubset> subset = FindInternalSubset(buffer.c_str());
  if (subset) {
    if (!subset->closed()) {
      FillUnclosedSubsetError(buffer.c_str(), buffer.c_str() + subset->open, record);
      throw InvalidResultException(kSourceFile, __LINE__, results::kMediaError);
    }
    BlankInternalSubset(buffer, *subset);
  }

  // The parser recurses once per element level: a deeper document would
  // overflow the stack, so it never reaches the parser.
  if (const char* too_deep = FindNestingBeyond(buffer.c_str(), kMaxDepth)) {
    FillNestingError(buffer.c_str(), too_deep, kMaxDepth, record);
    throw InvalidResultException(kSourceFile, __LINE__, results::kMediaError);
  }
  auto document = std::make_unique<TiXmlDocument>();
  document->Parse(buffer.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (document->Error()) {
    FillParseError(*document, record);
    throw InvalidResultException(kSourceFile, __LINE__, results::kMediaError);
  }
  TiXmlElement* element = document->FirstChildElement();
  if (!element) {
    FillNoElementError(record);
    throw InvalidResultException(kSourceFile, __LINE__, results::kMediaError);
  }
  if (subset) RestoreInternalSubset(*document, buffer, text, *subset);
  document_ = std::move(document);
  element_ = element;
}

void XmlStorage::ReadStream(IIO* io, bool read_only, bool allow_empty, XmlParseError* error) {
  std::uint64_t size = 0;
  if (result_t r = io->GetSize(&size); Failed(r))
    throw CheckResultFailedException(kSourceFile, __LINE__, r);
  if (size == 0) {
    if (!allow_empty) throw CheckFailedException(kSourceFile, __LINE__);
    if (read_only) throw InvalidResultException(kSourceFile, __LINE__, results::kUnspecified);
    NewDocument(kRootName);
    return;
  }
  if (size >= (std::uint64_t{1} << 32)) throw CheckFailedException(kSourceFile, __LINE__);
  // The document is the whole stream, wherever its position was left.
  if (result_t r = io->Seek(0, 0, nullptr); Failed(r))
    throw CheckResultFailedException(kSourceFile, __LINE__, r);
  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t read = 0;
  while (read < text.size()) {
    std::uint32_t done = 0;
    const result_t r =
        io->Read(text.data() + read, static_cast<std::uint32_t>(text.size() - read), &done);
    if (Failed(r)) {
      wstring_t message(u"Can't read from IO object. Error code: ");
      message.append(GetResultCodeText(r));
      message.append(u" Can't read XML document from IO object");
      throw CheckResultFailedException(kSourceFile, __LINE__, r, std::move(message));
    }
    if (done == 0) break;
    read += done;
  }
  if (read != text.size()) throw CheckFailedException(kSourceFile, __LINE__);
  // The parser reads up to the first zero byte; a document with one inside
  // would lose its rest without a word.
  if (text.find('\0') != std::string::npos) {
    XmlParseError local;
    FillEmbeddedNullError(text, error ? *error : local);
    throw InvalidResultException(kSourceFile, __LINE__, results::kMediaError);
  }
  Parse(text.c_str(), error);
}

result_t XmlStorage::InitFromText(const char* text, XmlParseError* error) noexcept {
  if (!ZUN_INTERNAL_CHECK(text != nullptr)) return results::kInvalidArgument;
  if (!CanInitialise()) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    Parse(text, error);
    read_only_ = true;
    return results::kOk;
  });
}

result_t XmlStorage::InitFromWideString(wstring_t* text, bool read_only,
                                        XmlParseError* error) noexcept {
  if (!ZUN_INTERNAL_CHECK(text != nullptr)) return results::kInvalidArgument;
  if (!CanInitialise()) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    if (text->empty()) {
      if (read_only) throw InvalidResultException(kSourceFile, __LINE__, results::kUnspecified);
      NewDocument(kRootName);
    } else {
      string_t utf8;
      AppendUtf8(text->view(), utf8);
      if (std::memchr(utf8.data(), 0, utf8.size())) {
        XmlParseError local;
        FillEmbeddedNullError(std::string(utf8.data(), utf8.size()), error ? *error : local);
        throw InvalidResultException(kSourceFile, __LINE__, results::kMediaError);
      }
      Parse(utf8.c_str(), error);
    }
    wide_medium_ = text;
    read_only_ = read_only;
    return results::kOk;
  });
}

result_t XmlStorage::InitFromStream(IIO* io, bool read_only, XmlParseError* error) noexcept {
  if (!ZUN_INTERNAL_CHECK(io != nullptr)) return results::kInvalidArgument;
  if (!CanInitialise()) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    ReadStream(io, read_only, true, error);
    stream_medium_.Assign(io);
    read_only_ = read_only;
    return results::kOk;
  });
}

result_t XmlStorage::InitFromNonEmptyStream(IIO* io, bool read_only,
                                            XmlParseError* error) noexcept {
  if (!ZUN_INTERNAL_CHECK(io != nullptr)) return results::kInvalidArgument;
  if (!CanInitialise()) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    ReadStream(io, read_only, false, error);
    stream_medium_.Assign(io);
    read_only_ = read_only;
    return results::kOk;
  });
}

result_t XmlStorage::InitNew(IIO* io, const char* root_name) noexcept {
  if (!ZUN_INTERNAL_CHECK(root_name != nullptr)) return results::kInvalidArgument;
  if (!CanInitialise()) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    const std::string stored = StoredName(root_name);
    if (!IsWritableName(stored)) return results::kInvalidArgument;
    NewDocument(stored);
    stream_medium_.Assign(io);
    read_only_ = false;
    return results::kOk;
  });
}

result_t XmlStorage::InitFromFile(const char16_t* path, bool read_only,
                                  XmlParseError* error) noexcept {
  if (!ZUN_INTERNAL_CHECK(path != nullptr)) return results::kInvalidArgument;
  if (!CanInitialise()) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    namespace ff = file_flags;
    InterfacePtr<IIO> file;
    const result_t opened = CreateIOFromFile(path, ff::ReadAccess | ff::ShareRead, ff::OpenExisting,
                                             ff::Normal, file.Out());
    if (opened == results::kFileNotFound) {
      if (read_only) throw InvalidResultException(kSourceFile, __LINE__, results::kUnspecified);
      NewDocument(kRootName);
    } else if (Failed(opened)) {
      throw CheckResultFailedException(kSourceFile, __LINE__, opened);
    } else {
      ReadStream(file.get(), read_only, true, error);
    }
    file_medium_.assign(path);
    read_only_ = read_only;
    return results::kOk;
  });
}

// ---- Nodes ----

result_t XmlStorage::NewNode(TiXmlElement* element, bool read_only, IStorageNode** node) noexcept {
  XmlStorage* child = nullptr;
  if (result_t r =
          CreateObject(locator(), &child, root(), element, read_only, options_, depth_ + 1);
      Failed(r))
    return r;
  *node = child;
  return results::kOk;
}

void XmlStorage::Invalidate(const TiXmlElement* removed) noexcept {
  for (XmlStorage* node : root()->nodes_) {
    for (const TiXmlNode* n = node->element_; n; n = n->Parent()) {
      if (n == removed) {
        node->valid_ = false;
        break;
      }
    }
  }
}

result_t XmlStorage::AddNode(const char* name, IStorageNode** node) noexcept {
  if (!name || !*name || !node) return results::kInvalidArgument;
  *node = nullptr;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  if (read_only_) return results::kUnspecified;
  // The parser, the printer and the document's destruction all recurse per
  // level: nodes nest no deeper than documents that are read.
  if (depth_ >= kMaxDepth) return results::kUnspecified;
  return Guarded(tracer(), nullptr, [&] {
    const std::string stored = StoredName(name);
    if (!IsWritableName(stored)) return results::kInvalidArgument;
    TiXmlElement* child = new TiXmlElement(stored);
    if (!element->LinkEndChild(child)) throw CheckFailedException(kSourceFile, __LINE__);
    MarkModified();
    return NewNode(child, false, node);
  });
}

result_t XmlStorage::RemoveNode(const char* name) noexcept {
  if (!name || !*name) return results::kInvalidArgument;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  if (read_only_) return results::kUnspecified;
  return Guarded(tracer(), nullptr, [&] {
    TiXmlElement* child = element->FirstChildElement(StoredName(name));
    if (!child) return results::kPathNotFound;
    Invalidate(child);
    if (!element->RemoveChild(child)) return results::kUnspecified;
    MarkModified();
    return results::kOk;
  });
}

result_t XmlStorage::GetNode(std::uint32_t index, IStorageNode** node) noexcept {
  if (!node) return results::kInvalidArgument;
  *node = nullptr;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  TiXmlElement* child = ChildAt(element, index);
  if (!child) return results::kPathNotFound;
  return NewNode(child, read_only_, node);
}

result_t XmlStorage::GetNode(const char* name, IStorageNode** node) noexcept {
  if (!name || !*name || !node) return results::kInvalidArgument;
  *node = nullptr;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    TiXmlElement* child = element->FirstChildElement(StoredName(name));
    if (!child) return results::kPathNotFound;
    return NewNode(child, read_only_, node);
  });
}

result_t XmlStorage::GetName(char* buffer, std::uint32_t* size) noexcept {
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  return CopyName(element->ValueStr(), buffer, size, ShortBuffer::kTruncate);
}

result_t XmlStorage::GetNodesCount(std::uint32_t* count) noexcept {
  if (!count) return results::kInvalidArgument;
  *count = 0;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  std::uint32_t n = 0;
  for (TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) ++n;
  *count = n;
  return results::kOk;
}

result_t XmlStorage::GetNodeName(std::uint32_t index, char* buffer, std::uint32_t* size) noexcept {
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  TiXmlElement* child = ChildAt(element, index);
  if (!child) return results::kPathNotFound;
  return CopyName(child->ValueStr(), buffer, size, ShortBuffer::kTruncate);
}

result_t XmlStorage::GetValuesCount(std::uint32_t* count) noexcept {
  if (!count) return results::kInvalidArgument;
  *count = 0;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  std::uint32_t n = 0;
  for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++n;
  *count = n;
  return results::kOk;
}

result_t XmlStorage::GetValueName(std::uint32_t index, char* buffer, std::uint32_t* size) noexcept {
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  TiXmlAttribute* attribute = AttributeAt(element, index);
  if (!attribute) return results::kFileNotFound;
  return CopyName(attribute->NameTStr(), buffer, size, ShortBuffer::kTruncate);
}

// ---- Values ----

result_t XmlStorage::Format(const Variant& value, IValueFormatter* formatter, std::string& text) {
  if (!formatter) return ToXmlText(value, text);
  std::string buffer(kFormatBuffer, '\0');
  std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
  result_t r = formatter->Format(value, buffer.data(), &size);
  if (r == results::kBufferTooSmall && size > buffer.size()) {
    buffer.assign(size, '\0');
    r = formatter->Format(value, buffer.data(), &size);
  }
  if (Failed(r)) return results::kUnspecified;
  text.assign(buffer.c_str(), ::strnlen(buffer.data(), buffer.size()));
  return results::kOk;
}

void XmlStorage::SetText(TiXmlElement& element, const std::string& text) {
  TiXmlNode* first = element.FirstChild();
  if (first && first->ToText()) {
    element.RemoveChild(first);
    first = element.FirstChild();
  }
  TiXmlText node(text);
  node.SetCDATA((options_ & IXmlStorageOptions::kCData) && WantsCData(text));
  // First among the children, where reading looks for it.
  TiXmlNode* linked = first ? element.InsertBeforeChild(first, node) : element.InsertEndChild(node);
  if (!linked) throw CheckFailedException(kSourceFile, __LINE__);
}

result_t XmlStorage::SetValue(const char* name, const Variant& value,
                              IValueFormatter* formatter) noexcept {
  if (!ZUN_INTERNAL_CHECK(name != nullptr)) return results::kInvalidArgument;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    const std::string stored = StoredName(name);
    if (value.tag() == variant_tags::kEmpty) {
      if (!stored.empty()) element->RemoveAttribute(stored);
      MarkModified();
      return results::kOk;
    }
    if (!stored.empty() && !IsWritableName(stored)) return results::kInvalidArgument;
    std::string text;
    if (result_t r = Format(value, formatter, text); Failed(r)) return r;
    if (stored.empty()) {
      SetText(*element, text);
    } else {
      element->SetAttribute(stored, text);
    }
    MarkModified();
    return results::kOk;
  });
}

result_t XmlStorage::ReadText(const std::string& text, Variant* value, IValueFormatter* parser) {
  if (parser) return parser->Parse(text.c_str(), static_cast<std::uint32_t>(text.size()), value);
  if (value->tag() == variant_tags::kEmpty) value->Reset(variant_tags::kWideString);
  return FromXmlText(text, *value);
}

result_t XmlStorage::GetValue(std::uint32_t index, Variant* value,
                              IValueFormatter* parser) noexcept {
  if (!value) return results::kInvalidArgument;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  TiXmlAttribute* attribute = AttributeAt(element, index);
  if (!attribute) return results::kFileNotFound;
  return Guarded(tracer(), nullptr, [&] { return ReadText(attribute->ValueStr(), value, parser); });
}

result_t XmlStorage::GetValue(const char* name, Variant* value, IValueFormatter* parser) noexcept {
  if (!name || !value) return results::kInvalidArgument;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  return Guarded(tracer(), nullptr, [&] {
    static const std::string kNoText;
    if (!*name) {
      const std::string* text = ElementText(element);
      return ReadText(text ? *text : kNoText, value, parser);
    }
    TiXmlAttribute* attribute = FindAttribute(element, StoredName(name));
    if (!attribute) return results::kFileNotFound;
    return ReadText(attribute->ValueStr(), value, parser);
  });
}

// ---- Writing ----

result_t XmlStorage::Flush() noexcept {
  if (root_) return root_->Flush();
  if (read_only_) return results::kOk;
  if (!has_medium()) return results::kUnspecified;
  return Guarded(tracer(), nullptr, [&] {
    // The whole text first: a document that cannot be printed leaves the
    // medium as it was.
    std::string text;
    text.reserve(printed_size_ + printed_size_ / 16);
    PrintXml(*document_, text);
    if (text.empty()) return results::kUnexpected;
    printed_size_ = text.size();
    if (wide_medium_) {
      Utf8ToWideLenient(text, *wide_medium_);
    } else if (!file_medium_.empty()) {
      if (result_t r = ReplaceFileContent(file_medium_.view(), text); Failed(r))
        throw CheckResultFailedException(kSourceFile, __LINE__, r);
    } else {
      IIO* io = stream_medium_.get();
      if (result_t r = io->Seek(0, 0, nullptr); Failed(r))
        throw CheckResultFailedException(kSourceFile, __LINE__, r);
      if (result_t r = io->SetSize(0); Failed(r))
        throw CheckResultFailedException(kSourceFile, __LINE__, r);
      if (result_t r = WriteStreamFully(io, text); Failed(r))
        throw CheckResultFailedException(kSourceFile, __LINE__, r);
    }
    modified_ = false;
    return results::kOk;
  });
}

// ---- Locations and options ----

result_t XmlStorage::GetNodeLocation(std::uint32_t* line, std::uint32_t* column) noexcept {
  if (!line || !column) return results::kInvalidArgument;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  *line = static_cast<std::uint32_t>(element->Row());
  *column = static_cast<std::uint32_t>(element->Column());
  return results::kOk;
}

result_t XmlStorage::GetValueLocation(const char* name, std::uint32_t* line,
                                      std::uint32_t* column) noexcept {
  if (!name || !line || !column) return results::kInvalidArgument;
  TiXmlElement* element = Element();
  if (!element) return results::kInvalidState;
  for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (std::strcmp(a->Name(), name) == 0) {
      *line = static_cast<std::uint32_t>(a->Row());
      *column = static_cast<std::uint32_t>(a->Column());
      return results::kOk;
    }
  }
  return results::kNotFound;
}

result_t XmlStorage::GetOptions(std::uint32_t* options) noexcept {
  if (!options) return results::kInvalidArgument;
  *options = options_;
  return results::kOk;
}

result_t XmlStorage::SetOptions(std::uint32_t options) noexcept {
  options_ = options;
  return results::kOk;
}

}  // namespace zun::data_storage
