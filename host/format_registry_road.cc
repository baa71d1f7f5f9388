// The format registry the module ships, where the categorizer will look for
// it: "%Data%" of the root's environment service, read through the root's
// XML storage factory.
#include <cstring>

#include "host/steps.h"
#include "zun/data_storage/xml_storage.h"
#include "zun/rtl/path.h"
#include "zun/system/host_environment.h"

namespace zunhost {

void FormatRegistryRoad(zun::IServiceLocator* root, Steps& steps) {
  auto* environment = Service<zun::IHostEnvironment>(root, steps, zun::IHostEnvironment::kIid,
                                                     "get the host's environment from the root");
  auto* xml = Service<zun::data_storage::IXmlStorageFactory>(
      root, steps, zun::data_storage::IXmlStorageFactory::kIid, "get the XML storage factory");
  zun::wstring_t path;
  if (environment && xml && steps.Check("expand %Data%", environment->ExpandString(u"%Data%", &path))) {
    zun::AppendPathComponent(path, u"DataFormats-en.xml");
    zun::data_storage::IStorageNode* registry = nullptr;
    if (steps.Check("open DataFormats-en.xml there read-only",
                    xml->CreateFromFile(path.c_str(), true, &registry))) {
      char name[24] = {};
      std::uint32_t size = sizeof name;
      zun::result_t r = registry->GetName(name, &size);
      if (zun::Succeeded(r) && std::strcmp(name, "data_formats") != 0) r = zun::results::kUnexpected;
      steps.Check("its root element is data_formats", r);
      registry->Release();
    }
  }
  if (xml) xml->Release();
  if (environment) environment->Release();
}

}  // namespace zunhost
