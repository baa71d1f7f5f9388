// The XML storage: one XML document as a tree of storage nodes. A node is an
// element, a value is an attribute, and the value with the empty name is the
// element's text. The root node is the document's first element.
//
// Names that do not begin with an ASCII letter are stored with the prefix
// "item_" (the node 0001 is the element item_0001) and are read back with
// it; names that would not make a well-formed element or attribute name are
// refused with 0x80000046.
//
// Documents are read with TinyXML; elements may nest at most 512 levels
// deep (deeper documents are refused as malformed before they are parsed,
// and AddNode refuses deeper nodes with 0x8000004B). The document is written
// with four blanks of indentation per level and CR LF line ends; a document
// created by the storage has no XML declaration. Flush renders the whole
// document first; a storage over a file replaces the file in one step.
//
// Made by the classes 0x624d978f (IXmlStorageFactory) and 0x6332d8fd
// (IXmlStorageFactory2).
#pragma once

#include <cstdint>

#include "zun/data_storage/storage_node.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/string.h"

namespace zun::data_storage {

// What a failed parse reports besides 0x80000059 ("Media error").
struct XmlParseError {
  wstring_t description;     // the parser's text
  std::uint32_t line = 0;    // from 1
  std::uint32_t column = 0;  // from 1
  std::uint32_t kind = 0;    // xml_error_kinds
};

namespace xml_error_kinds {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kGeneral = 1;
inline constexpr std::uint32_t kDocumentEmpty = 2;
inline constexpr std::uint32_t kElementName = 3;
inline constexpr std::uint32_t kElementValue = 4;
inline constexpr std::uint32_t kAttributes = 5;
inline constexpr std::uint32_t kEmpty = 6;
inline constexpr std::uint32_t kEndTag = 7;
inline constexpr std::uint32_t kUnknownNode = 8;
inline constexpr std::uint32_t kDeclaration = 9;
inline constexpr std::uint32_t kDocumentTopOnly = 10;
inline constexpr std::uint32_t kEmbeddedNull = 11;
}  // namespace xml_error_kinds

// The options word of an XML node. A node made from another takes its word;
// a changed word applies to this node object and to those made from it
// afterwards.
struct IXmlStorageOptions : IObject {
  static constexpr iid_t kIid = 0x7ce0c413;

  // Bit 0: the element text is written as a CDATA section when it holds a
  // quotation mark, apostrophe, "&", "<", ">", CR or LF and no "]]>".
  static constexpr std::uint32_t kCData = 0x1;

  virtual result_t GetOptions(std::uint32_t* options) = 0;
  virtual result_t SetOptions(std::uint32_t options) = 0;

 protected:
  ~IXmlStorageOptions() = default;
};

// Every operation answers the new storage's root node with one reference. A
// source that is empty (no text, size 0, a missing file) gives a new
// document with the root element "root" unless it is opened read-only, which
// answers 0x8000004B. Unreadable documents answer 0x80000059.
struct IXmlStorageFactory : IObject {
  static constexpr iid_t kIid = 0x570372fa;

  // Parses `text` (UTF-8 or with a declaration of its encoding). Read-only,
  // no medium: Flush answers 0.
  virtual result_t CreateFromText(const char* text, IStorageNode** storage) = 0;
  // The file `path` is the medium.
  virtual result_t CreateFromFile(const char16_t* path, bool read_only, IStorageNode** storage) = 0;
  // `*text` (UTF-16) is the medium: Flush replaces its content. The string
  // must outlive the storage.
  virtual result_t CreateFromString(wstring_t* text, bool read_only, IStorageNode** storage) = 0;
  // `io` is the medium.
  virtual result_t CreateFromStream(IIO* io, bool read_only, IStorageNode** storage) = 0;

 protected:
  ~IXmlStorageFactory() = default;
};

struct IXmlStorageFactory2 : IObject {
  static constexpr iid_t kIid = 0x47eaa67d;

  // A new document whose root element is named `root_name` (non-empty), to
  // be written to `io` (may be null: no medium).
  virtual result_t CreateNew(IIO* io, const char* root_name, IStorageNode** storage) = 0;
  // As IXmlStorageFactory::CreateFromStream.
  virtual result_t CreateFromStream(IIO* io, bool read_only, IStorageNode** storage) = 0;
  // As CreateFromStream, but an empty stream is an error, not a new
  // document.
  virtual result_t CreateFromNonEmptyStream(IIO* io, bool read_only, IStorageNode** storage) = 0;

 protected:
  ~IXmlStorageFactory2() = default;
};

}  // namespace zun::data_storage
