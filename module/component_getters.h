// The factory getters of the module's components, one per component, in the
// order the dispatcher asks them. Each answers 0 and its static factory for
// its own class ids and 0x80000043 for any other id.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::module {

using FactoryGetter = result_t (*)(IServiceLocator* locator, clsid_t class_id,
                                   IObjectFactory** factory);

// Asked first, and for every id, because its row in the dispatch table names none. An answer other
// than kNotImplemented to a foreign id would hide all later components.
result_t GetObjectFactory_storage(IServiceLocator*, clsid_t, IObjectFactory**);
// Looks through its own table of class ids, then asks five sub-getters until one answers something
// other than kNotImplemented.
result_t GetObjectFactory_system(IServiceLocator*, clsid_t, IObjectFactory**);
result_t GetObjectFactory_PSFactoryRegistry(IServiceLocator*, clsid_t, IObjectFactory**);
result_t GetObjectFactory_RootServiceLocator(IServiceLocator*, clsid_t, IObjectFactory**);
result_t GetObjectFactory_KeyValueStorage(IServiceLocator*, clsid_t, IObjectFactory**);
namespace SqliteQueueModule {
// Several components call their getter GetObjectFactory with the same parameters; the enclosing
// namespace is what keeps them separate functions at link time.
result_t GetObjectFactory(IServiceLocator*, clsid_t, IObjectFactory**);
}
// Ignores the class id and hands out its factory for whatever it is asked, so it relies on the
// dispatch row comparing 0x4c090ac5 first. Setting that row's id to zero would make it claim ids
// of the components after it.
result_t GetObjectFactory_FileVersionInfo(IServiceLocator*, clsid_t, IObjectFactory**);
// Answers kNotImplemented with a null factory even for its own id, so the walk goes on to the end.
result_t GetSignedCatalogToolsFactory(IServiceLocator*, clsid_t, IObjectFactory**);
result_t GetSharedFileAccessorFactory(IServiceLocator*, clsid_t, IObjectFactory**);
result_t GetObjectFactory_FileSignatureVerifier(IServiceLocator*, clsid_t, IObjectFactory**);
result_t GetFileMd5HasherFactory(IServiceLocator*, clsid_t, IObjectFactory**);
result_t FormatRecognizerFactoryGetter(IServiceLocator*, clsid_t, IObjectFactory**);
namespace UrlNormalizerModule {
result_t GetObjectFactory(IServiceLocator*, clsid_t, IObjectFactory**);
}
result_t GetObjectFactory_DnsResolver(IServiceLocator*, clsid_t, IObjectFactory**);
namespace HttpClientModule {
result_t GetObjectFactory(IServiceLocator*, clsid_t, IObjectFactory**);
}
result_t GetObjectFactory_DnsCache(IServiceLocator*, clsid_t, IObjectFactory**);
namespace SecureLogicModule {
result_t GetObjectFactory(IServiceLocator*, clsid_t, IObjectFactory**);
}
namespace ProxyModule {
result_t GetObjectFactory(IServiceLocator*, clsid_t, IObjectFactory**);
}
namespace NetworkCategoryModule {
result_t GetObjectFactory(IServiceLocator*, clsid_t, IObjectFactory**);
}
namespace NetworkInfoModule {
result_t GetObjectFactory(IServiceLocator*, clsid_t, IObjectFactory**);
}
result_t zunGetObjectFactory_DnsClient(IServiceLocator*, clsid_t, IObjectFactory**);
result_t GetObjectFactory_MemoryMonitor(IServiceLocator*, clsid_t, IObjectFactory**);
namespace ProfileEnumeratorModule {
result_t GetObjectFactory(IServiceLocator*, clsid_t, IObjectFactory**);
}
result_t zunGetObjectFactory_PerformanceManager(IServiceLocator*, clsid_t, IObjectFactory**);
result_t zunGetObjectFactory_HardwareInfo(IServiceLocator*, clsid_t, IObjectFactory**);
namespace PackedIoModule {
// Compares its id itself, so its dispatch row holds zero.
result_t GetObjectFactory(IServiceLocator*, clsid_t, IObjectFactory**);
}
result_t zunGetObjectFactory_HardwareInfo2(IServiceLocator*, clsid_t, IObjectFactory**);
// Asked last; when it too declines, the dispatcher gives the final kNotImplemented.
result_t zunGetObjectFactory_FileIoProxy(IServiceLocator*, clsid_t, IObjectFactory**);

}  // namespace zun::module
