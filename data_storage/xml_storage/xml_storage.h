// XmlStorage: the storage node of an XML document (zun/data_storage/
// xml_storage.h says what the document looks like).
//
// One class serves the root and every child node. The root owns the
// document and its medium (a file, a stream or a caller's wide string);
// every child holds a counted reference to the root, so the document lives
// while any of its nodes does. A node whose element is removed through any
// node answers 0x8000006A from then on instead of reaching freed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zun/data_storage/storage_node.h"
#include "zun/data_storage/xml_storage.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"

class TiXmlDocument;
class TiXmlElement;

namespace zun::data_storage {

class XmlStorage final
    : public ServiceObject<XmlStorage, IStorageNode, IStorageNodeLocation, IXmlStorageOptions> {
 public:
  // Elements nest at most this deep, in documents read and in nodes added.
  static constexpr std::uint32_t kMaxDepth = 512;

  // A root without a document: one Init operation follows.
  explicit XmlStorage(IServiceLocator* locator);
  // A node over `element` of `root`'s document, at `depth` (the root
  // element is at 1).
  XmlStorage(IServiceLocator* locator, XmlStorage* root, TiXmlElement* element, bool read_only,
             std::uint32_t options, std::uint32_t depth);
  ~XmlStorage();

  // ---- Initialisation of a root (once; a second call is a caller error) ----
  // `error` (may be null) receives the parser's report when a document
  // cannot be read (0x80000059).
  // Parses `text`; read-only, no medium.
  result_t InitFromText(const char* text, XmlParseError* error) noexcept;
  // `*text` is read and is the medium. Empty: a new document, or 0x8000004B
  // when read-only.
  result_t InitFromWideString(wstring_t* text, bool read_only, XmlParseError* error) noexcept;
  // `io` is read from its start and is the medium. Empty: as above.
  result_t InitFromStream(IIO* io, bool read_only, XmlParseError* error) noexcept;
  // As InitFromStream, but an empty stream is an error.
  result_t InitFromNonEmptyStream(IIO* io, bool read_only, XmlParseError* error) noexcept;
  // A new document whose root element is named `root_name` (stored-name
  // rule), to be written to `io` (may be null).
  result_t InitNew(IIO* io, const char* root_name) noexcept;
  // The file `path` is read and is the medium. A missing file counts as an
  // empty one.
  result_t InitFromFile(const char16_t* path, bool read_only, XmlParseError* error) noexcept;

  // ---- IStorageNode ----
  result_t AddNode(const char* name, IStorageNode** node) noexcept override;
  result_t RemoveNode(const char* name) noexcept override;
  result_t GetNode(std::uint32_t index, IStorageNode** node) noexcept override;
  result_t GetNode(const char* name, IStorageNode** node) noexcept override;
  result_t GetName(char* buffer, std::uint32_t* size) noexcept override;
  result_t GetNodesCount(std::uint32_t* count) noexcept override;
  result_t GetNodeName(std::uint32_t index, char* buffer, std::uint32_t* size) noexcept override;
  result_t GetValuesCount(std::uint32_t* count) noexcept override;
  result_t GetValueName(std::uint32_t index, char* buffer, std::uint32_t* size) noexcept override;
  result_t SetValue(const char* name, const Variant& value,
                    IValueFormatter* formatter) noexcept override;
  result_t GetValue(std::uint32_t index, Variant* value, IValueFormatter* parser) noexcept override;
  result_t GetValue(const char* name, Variant* value, IValueFormatter* parser) noexcept override;
  result_t Flush() noexcept override;

  // ---- IStorageNodeLocation ----
  result_t GetNodeLocation(std::uint32_t* line, std::uint32_t* column) noexcept override;
  result_t GetValueLocation(const char* name, std::uint32_t* line,
                            std::uint32_t* column) noexcept override;

  // ---- IXmlStorageOptions ----
  result_t GetOptions(std::uint32_t* options) noexcept override;
  result_t SetOptions(std::uint32_t options) noexcept override;

  bool modified() const noexcept;

 private:
  XmlStorage* root() noexcept { return root_ ? root_.get() : this; }
  // The element, or null (0x8000006A) when it is gone.
  TiXmlElement* Element() const noexcept { return valid_ ? element_ : nullptr; }
  bool has_medium() const noexcept;
  void MarkModified() noexcept;
  // Ready to initialise: a root without a document.
  bool CanInitialise() const noexcept;
  void NewDocument(const std::string& root_name);
  void Parse(const char* text, XmlParseError* error);
  // Reads the whole stream and parses it; `allow_empty` gives an empty
  // stream a new document (or 0x8000004B read-only).
  void ReadStream(IIO* io, bool read_only, bool allow_empty, XmlParseError* error);
  result_t NewNode(TiXmlElement* element, bool read_only, IStorageNode** node) noexcept;
  void Invalidate(const TiXmlElement* removed) noexcept;
  result_t Format(const Variant& value, IValueFormatter* formatter, std::string& text);
  result_t ReadText(const std::string& text, Variant* value, IValueFormatter* parser);
  void SetText(TiXmlElement& element, const std::string& text);
  void Write();

  // Root fields.
  std::unique_ptr<TiXmlDocument> document_;
  wstring_t* wide_medium_ = nullptr;
  InterfacePtr<IIO> stream_medium_;
  wstring_t file_medium_;
  bool modified_ = false;
  // The length of the text the last flush printed: the next one is reserved
  // at about that size, rather than grown by doubling.
  std::size_t printed_size_ = 0;
  std::vector<XmlStorage*> nodes_;  // child node objects alive

  // Every node's fields.
  InterfacePtr<XmlStorage> root_;  // null in the root itself
  TiXmlElement* element_ = nullptr;
  bool read_only_ = true;
  std::uint32_t options_ = 0;
  std::uint32_t depth_ = 1;
  bool valid_ = true;
};

}  // namespace zun::data_storage
