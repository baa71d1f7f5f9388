// An XML document on a stream as a storage, through the locator's XML
// storage factory (IXmlStorageFactory2).
#pragma once

#include "zun/data_storage/storage_node.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"

namespace zun::wrappers {

// A non-empty `io` is read as the document; an empty or null one gives a new
// document whose root is `root_name`. The factory's failure to be had is
// thrown as a result exception; a null factory answers 0x80000001, a stream
// whose size cannot be had 0x80000071, else the factory's result.
result_t CreateXmlStorage(IServiceLocator* locator, IIO* io, bool read_only, const char* root_name,
                          data_storage::IStorageNode** storage);

}  // namespace zun::wrappers
