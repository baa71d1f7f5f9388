/*
 * Finds the factory for a class id by walking a constant table of component getters from top to
 * bottom. A row either names the one id its getter is called for, or leaves the comparison to the
 * getter. kNotImplemented means "not mine" and moves the walk on, while success or any other error
 * ends it and goes back to the caller. No state is kept between calls.
 */
#include "module/dispatch.h"

#include <array>

#include "module/component_getters.h"

namespace zun::module {
namespace {

struct Row {
  FactoryGetter getter;
  // Non-zero: the dispatcher compares this one id itself and calls the
  // getter only on equality. Zero: the getter compares its own ids.
  clsid_t only_id;
};

// The size must match the rows: with fewer than 28, the rest would be zero-filled, and the walk
// would call a null getter.
constexpr std::array<Row, 28> kRows{{
    {&GetObjectFactory_storage, 0},
    {&GetObjectFactory_system, 0},
    {&GetObjectFactory_PSFactoryRegistry, 0x2839fb5e},
    {&GetObjectFactory_RootServiceLocator, 0x27c14243},
    {&GetObjectFactory_KeyValueStorage, 0},
    {&SqliteQueueModule::GetObjectFactory, 0x6bbea5ca},
    {&GetObjectFactory_FileVersionInfo, 0x4c090ac5},
    {&GetSignedCatalogToolsFactory, 0x21c4b792},
    {&GetSharedFileAccessorFactory, 0xcfe29d72},
    {&GetObjectFactory_FileSignatureVerifier, 0x6fa1ce12},
    {&GetFileMd5HasherFactory, 0xbc40d42b},
    {&FormatRecognizerFactoryGetter, 0x7e38cec9},
    {&UrlNormalizerModule::GetObjectFactory, 0x2bceb3a9},
    {&GetObjectFactory_DnsResolver, 0},
    {&HttpClientModule::GetObjectFactory, 0},
    {&GetObjectFactory_DnsCache, 0},
    {&SecureLogicModule::GetObjectFactory, 0xd7eb7d14},
    {&ProxyModule::GetObjectFactory, 0},
    {&NetworkCategoryModule::GetObjectFactory, 0},
    {&NetworkInfoModule::GetObjectFactory, 0},
    {&zunGetObjectFactory_DnsClient, 0},
    {&GetObjectFactory_MemoryMonitor, 0},
    {&ProfileEnumeratorModule::GetObjectFactory, 0},
    {&zunGetObjectFactory_PerformanceManager, 0},
    {&zunGetObjectFactory_HardwareInfo, 0},
    {&PackedIoModule::GetObjectFactory, 0},
    {&zunGetObjectFactory_HardwareInfo2, 0},
    {&zunGetObjectFactory_FileIoProxy, 0},
}};

}  // namespace

result_t Dispatch(IServiceLocator* locator, clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  for (const Row& row : kRows) {
    *factory = nullptr;
    // For 0x4c090ac5 the storage and system getters are asked, the next two rows are skipped, the
    // key/value getter is asked, the queue row is skipped, and the seventh row matches.
    if (row.only_id != 0 && row.only_id != class_id) continue;
    const result_t r = row.getter(locator, class_id, factory);
    if (r != results::kNotImplemented) return r;
  }
  *factory = nullptr;
  return results::kNotImplemented;
}

}  // namespace zun::module
