/*
 * Opens or creates an XML storage by picking one of two factory calls from the stream's size; a
 * null stream is never asked for its size and takes the same way as an empty one.
 */
#include "filesystem_services/source/file_signature_verifier/metro/xml_storage_wrapper.h"

#include "zun/data_storage/xml_storage.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/interface_ptr.h"

namespace zun::wrappers {

result_t CreateXmlStorage(IServiceLocator* locator, IIO* io, bool read_only, const char* root_name,
                          data_storage::IStorageNode** storage) {
  if (!locator || !storage) return results::kInvalidArgument;
  *storage = nullptr;
  InterfacePtr<data_storage::IXmlStorageFactory2> factory;
  ZUN_THROW_IF_FAILED(
      locator->GetInterface(data_storage::IXmlStorageFactory2::kIid, 0, factory.OutVoid()));
  // Reached when GetInterface succeeds but leaves the pointer null; a failing result has already
  // been thrown.
  if (!factory) return results::kNoInterface;
  std::uint64_t size = 0;
  if (io && Failed(io->GetSize(&size))) return ResultCode(0x80000071);
  if (io && size != 0) return factory->CreateFromStream(io, read_only, storage);
  return factory->CreateNew(io, root_name, storage);
}

}  // namespace zun::wrappers
