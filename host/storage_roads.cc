// Settings structures through the root's storages: an XML file, a JSON file
// over the host's own stream, and a key of the registry layer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/file_stream.h"
#include "host/steps.h"
#include "zun/data_storage/json_storage.h"
#include "zun/data_storage/registry_storage.h"
#include "zun/data_storage/storage_classes.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/data_storage/xml_storage.h"
#include "zun/system/threads.h"

namespace zunhost {

// A settings structure written to an XML file and read back through the
// root's storage services.
void XmlRoad(zun::IServiceLocator* root, Steps& steps,
             const zun::SerializationDescriptor* descriptor) {
  // A writable array, not a pointer to a literal: mkdtemp puts the generated name over the X
  // characters in place.
  char dir[] = "/tmp/zunhost-XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string file = std::string(dir) + "/settings.xml";
  auto* xml = Service<zun::data_storage::IXmlStorageFactory>(
      root, steps, zun::data_storage::IXmlStorageFactory::kIid, "get ZUN XML Storage Factory");
  auto* serializer = Service<zun::data_storage::IStorageSerializer>(
      root, steps, zun::data_storage::IStorageSerializer::kIid, "get ZUN Storage Serializer");
  // Service answers null after a failed step, which is already recorded, so the work is skipped
  // and control falls through to the cleanup.
  if (xml && serializer) {
    zun::data_storage::IStorageNode* node = nullptr;
    // Neither value is zero, while the structure read into later starts zeroed. A Deserialize that
    // reports success without filling it in therefore can't pass.
    const zun::ThreadManagerSettings written{12, 4500};
    if (steps.Check("create an XML file storage",
                    xml->CreateFromFile(Widen(file).c_str(), false, &node))) {
      steps.Check("write the settings into it", serializer->Serialize(node, &written, descriptor));
      // The second open below reads from the path, so the settings have to be in the file before
      // this node is let go.
      steps.Check("save the file", node->Flush());
      node->Release();
    }
    node = nullptr;
    // Opened read-only this time, as nothing more is written.
    if (steps.Check("open the file again", xml->CreateFromFile(Widen(file).c_str(), true, &node))) {
      zun::ThreadManagerSettings read{};
      zun::result_t r = serializer->Deserialize(node, &read, descriptor);
      // A success code alone isn't enough: the content is compared as well. Reading back 12 and 0,
      // for example, turns the success into kUnexpected, and the step below prints as failed. A
      // failure from Deserialize keeps its own code.
      if (zun::Succeeded(r) && (read.maximumThreads != 12 || read.idleTimeout != 4500))
        r = zun::results::kUnexpected;
      steps.Check("read the settings back", r);
      node->Release();
    }
  }
  // Each pointer is tested by itself, since one service may have been obtained when the other was
  // not.
  if (serializer) serializer->Release();
  if (xml) xml->Release();
  // The file goes first because rmdir removes only an empty directory.
  std::remove(file.c_str());
  rmdir(dir);
}

// The same under an HKCU key of the registry layer.
void RegistryRoad(zun::IServiceLocator* root, Steps& steps,
                  const zun::SerializationDescriptor* descriptor) {
  auto* registry = Service<zun::data_storage::IRegistryStorageFactory>(
      root, steps, zun::data_storage::IRegistryStorageFactory::kIid,
      "get ZUN Registry Storage Factory");
  auto* serializer = Service<zun::data_storage::IStorageSerializer>(
      root, steps, zun::data_storage::IStorageSerializer::kIid, "get ZUN Storage Serializer");
  // The same round trip as the XML road with other numbers, but without a Flush step: the values
  // are read through a second node after the first one has been released.
  if (registry && serializer) {
    const zun::ThreadManagerSettings written{5, 1234};
    zun::data_storage::IStorageNode* node = nullptr;
    if (steps.Check("create hkcu\\Software\\ZunSelfTest",
                    registry->Open("hkcu\\Software\\ZunSelfTest", &node, true))) {
      steps.Check("write the settings into the key",
                  serializer->Serialize(node, &written, descriptor));
      node->Release();
    }
    node = nullptr;
    if (steps.Check("open the key again",
                    registry->Open("hkcu\\Software\\ZunSelfTest", &node, false))) {
      zun::ThreadManagerSettings read{};
      zun::result_t r = serializer->Deserialize(node, &read, descriptor);
      // Deserialize starts from a zeroed structure, so 5 and 1234 can only come from what the key
      // holds.
      if (zun::Succeeded(r) && (read.maximumThreads != 5 || read.idleTimeout != 1234))
        r = zun::results::kUnexpected;
      steps.Check("read the settings back", r);
      node->Release();
    }
  }
  if (serializer) serializer->Release();
  if (registry) registry->Release();
}

// The same through a JSON storage over the host's own stream.
void JsonRoad(const Module& module, zun::IServiceLocator* root, Steps& steps,
              const zun::SerializationDescriptor* descriptor) {
  char dir[] = "/tmp/zunhost-XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string file = std::string(dir) + "/settings.json";
  zun::IObjectFactory* factory = nullptr;
  void* raw = nullptr;
  // `r` carries through both calls: when get_factory fails, CreateInstance is skipped and the
  // single step below reports the first failure. The locator is the root rather than the host's
  // services.
  zun::result_t r =
      module.get_factory(root, zun::data_storage::class_ids::kJsonStorageFactory, &factory);
  if (zun::Succeeded(r))
    r = factory->CreateInstance(root, zun::data_storage::IJsonStorageFactory::kIid, &raw);
  auto* json = steps.Check("create the JSON storage factory", r)
                   ? static_cast<zun::data_storage::IJsonStorageFactory*>(raw)
                   : nullptr;
  auto* serializer = Service<zun::data_storage::IStorageSerializer>(
      root, steps, zun::data_storage::IStorageSerializer::kIid, "get ZUN Storage Serializer");
  if (json && serializer) {
    const zun::ThreadManagerSettings written{3, 777};
    {
      // The stream is a local object passed by address, so it is declared before the node and
      // outlives it: the node is released inside this block, and the stream is destroyed at its
      // closing brace.
      FileStream stream(file, true);
      zun::data_storage::IStorageNode* node = nullptr;
      if (steps.Check("create a JSON storage over a new file",
                      json->CreateStorage(&stream, nullptr, &node))) {
        steps.Check("write the settings into it",
                    serializer->Serialize(node, &written, descriptor));
        // Writes the document through `stream`, so it has to come before the block ends.
        steps.Check("save the document", node->Flush());
        node->Release();
      }
    }
    {
      // A new stream on the same path. The block above has ended, so the writing stream is already
      // gone when this one is made.
      FileStream stream(file, false);
      zun::data_storage::IStorageNode* node = nullptr;
      if (steps.Check("open the JSON file again",
                      json->OpenStorage(&stream, true, nullptr, &node))) {
        zun::ThreadManagerSettings read{};
        r = serializer->Deserialize(node, &read, descriptor);
        // 3 and 777 differ from the numbers of the other two roads, so a mix-up between storages
        // would show up here as kUnexpected.
        if (zun::Succeeded(r) && (read.maximumThreads != 3 || read.idleTimeout != 777))
          r = zun::results::kUnexpected;
        steps.Check("read the settings back", r);
        node->Release();
      }
    }
  }
  if (serializer) serializer->Release();
  if (json) json->Release();
  std::remove(file.c_str());
  rmdir(dir);
}

}  // namespace zunhost
