// The XML storage creators: class 0x624d978f (IXmlStorageFactory) and class
// 0x6332d8fd (IXmlStorageFactory2). Each operation makes an XML storage with
// the factory's service locator, initialises it and hands its root node to
// the caller; a null required argument is a caller error (internal check,
// 0x80000046).
#pragma once

#include "zun/data_storage/storage_classes.h"
#include "zun/data_storage/xml_storage.h"
#include "zun/rtl/object.h"

namespace zun::data_storage {

class XmlStorageFactory final : public ServiceObject<XmlStorageFactory, IXmlStorageFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kXmlStorageFactory;

  explicit XmlStorageFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateFromText(const char* text, IStorageNode** storage) noexcept override;
  result_t CreateFromFile(const char16_t* path, bool read_only,
                          IStorageNode** storage) noexcept override;
  result_t CreateFromString(wstring_t* text, bool read_only,
                            IStorageNode** storage) noexcept override;
  result_t CreateFromStream(IIO* io, bool read_only, IStorageNode** storage) noexcept override;
};

class XmlStorageFactory2 final : public ServiceObject<XmlStorageFactory2, IXmlStorageFactory2> {
 public:
  static constexpr clsid_t kClassId = class_ids::kXmlStorageFactory2;

  explicit XmlStorageFactory2(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateNew(IIO* io, const char* root_name, IStorageNode** storage) noexcept override;
  result_t CreateFromStream(IIO* io, bool read_only, IStorageNode** storage) noexcept override;
  result_t CreateFromNonEmptyStream(IIO* io, bool read_only,
                                    IStorageNode** storage) noexcept override;
};

}  // namespace zun::data_storage
