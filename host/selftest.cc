#include "host/selftest.h"

#include <cstdio>

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include "host/file_stream.h"
#include "host/host_services.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <cstdlib>
#include <string>

#include "zun/data_storage/json_storage.h"
#include "zun/data_storage/registry_storage.h"
#include "zun/data_storage/storage_classes.h"
#include "zun/data_storage/storage_serializer.h"
#include "zun/data_storage/xml_storage.h"
#include "zun/serialization/binary_serializer.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/system/allocators.h"
#include "zun/system/ps_factory_registry.h"
#include "zun/system/root_locator.h"
#include "zun/system/threads.h"
#include "zun/system/timer.h"
#include "zun/system/trace.h"
#include "zun/system/trace_channels.h"

namespace zunhost {
namespace {

class Steps {
 public:
  // Prints the step and remembers a failure; answers whether it passed.
  bool Check(const char* step, zun::result_t r, zun::result_t expected = zun::results::kOk) {
    const bool ok = r == expected;
    std::printf("[%s] %-58s 0x%08x %s\n", ok ? " ok " : "FAIL", step, static_cast<unsigned>(r),
                Text(r).c_str());
    failed_ |= !ok;
    return ok;
  }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

// The proxy/stub factory registry: the smallest complete object of the model.
void PSFactoryRegistryRoad(const Module& module, HostServices& services, Steps& steps) {
  zun::IObjectFactory* factory = nullptr;
  if (!steps.Check("get factory of class 0x2839fb5e",
                   module.get_factory(&services, zun::class_ids::kPSFactoryRegistry, &factory)))
    return;
  void* raw = nullptr;
  if (!steps.Check("create the proxy/stub factory registry",
                   factory->CreateInstance(&services, zun::IPSFactoryRegistry::kIid, &raw)))
    return;
  auto* registry = static_cast<zun::IPSFactoryRegistry*>(raw);
  steps.Check("module reports live objects", module.can_unload(), zun::results::kFalse);

  constexpr zun::iid_t kId = 0x12345678;
  steps.Check("register a factory", registry->RegisterFactory(kId, factory));
  steps.Check("register it twice", registry->RegisterFactory(kId, factory), zun::results::kFound);
  zun::IObject* found = nullptr;
  if (steps.Check("look the factory up", registry->GetFactory(kId, &found))) {
    steps.Check("the same factory comes back", found == static_cast<zun::IObject*>(factory)
                                                   ? zun::results::kOk
                                                   : zun::results::kUnexpected);
    found->Release();
  }
  steps.Check("unregister it", registry->UnregisterFactory(kId));
  steps.Check("look up a missing id", registry->GetFactory(kId, &found), zun::results::kNotFound);
  registry->Release();
  steps.Check("module may unload", module.can_unload());
}

// Creates an object of `class_id` through the module and answers interface I.
template <class I>
I* Create(const Module& module, HostServices& services, Steps& steps, zun::clsid_t class_id,
          const char* what) {
  zun::IObjectFactory* factory = nullptr;
  void* raw = nullptr;
  zun::result_t r = module.get_factory(&services, class_id, &factory);
  if (zun::Succeeded(r)) r = factory->CreateInstance(&services, I::kIid, &raw);
  return steps.Check(what, r) ? static_cast<I*>(raw) : nullptr;
}

// The module's tracer writing through the module's console channel.
void TracerRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* tracer = Create<zun::ITracer>(module, services, steps, 0x16fafd30, "create the tracer");
  auto* console =
      Create<zun::ITraceChannel>(module, services, steps, 0x45d26b24, "create the console channel");
  if (tracer && console) {
    void* raw = nullptr;
    if (steps.Check("ask the tracer for its settings",
                    tracer->QueryInterface(zun::ITracerSettings::kIid, &raw))) {
      auto* settings = static_cast<zun::ITracerSettings*>(raw);
      steps.Check("set the console channel", settings->SetChannel(console));
      steps.Check("limit the tracer to level 500", settings->SetMaxLevel(500));
      char* buffer = nullptr;
      steps.Check("a level-800 record is filtered out", tracer->BeginRecord(800, &buffer, 64),
                  zun::results::kNotMatched);
      if (steps.Check("open a level-300 record", tracer->BeginRecord(300, &buffer, 64))) {
        const char line[] = "zunhost\tthis line went through the module's tracer";
        std::memcpy(buffer, line, sizeof line);
        steps.Check("commit it to the console", tracer->CommitRecord(buffer, 0xFFFFFFFF));
      }
      settings->SetChannel(nullptr);
      settings->Release();
    }
  }
  if (console) console->Release();
  if (tracer) tracer->Release();
}

// A private heap from the allocators factory.
void AllocatorsRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* factory = Create<zun::IAllocatorsFactory>(
      module, services, steps, zun::class_ids::kAllocatorsFactory, "create the allocators factory");
  if (!factory) return;
  zun::IAllocator* allocator = nullptr;
  if (steps.Check("create a zeroing private heap",
                  factory->CreateAllocatorEx(zun::kAllocatorZeroMemory, &allocator))) {
    auto* block = static_cast<unsigned char*>(allocator->Alloc(256));
    bool zeroed = block != nullptr;
    for (int i = 0; zeroed && i < 256; ++i) zeroed = block[i] == 0;
    steps.Check("its blocks come zero-filled",
                zeroed ? zun::results::kOk : zun::results::kUnexpected);
    // The heap goes with its allocator, the block with it.
    allocator->Release();
  }
  factory->Release();
}

// A host-side task that counts its runs.
class CountingTask final : public zun::ITask {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  zun::result_t QueryInterface(zun::iid_t iid, void** out) override {
    if (iid != 0 && iid != zun::ITask::kIid) return *out = nullptr, zun::results::kNoInterface;
    *out = this;
    AddRef();
    return zun::results::kOk;
  }
  void Run(void*) override {
    std::lock_guard guard(lock_);
    ++runs_;
    ran_.notify_all();
  }
  // False when the task did not run within `ms`.
  bool WaitForRun(int ms) {
    std::unique_lock guard(lock_);
    return ran_.wait_for(guard, std::chrono::milliseconds(ms), [&] { return runs_ > 0; });
  }
  std::uint32_t refs() const { return refs_; }

 private:
  std::atomic<std::uint32_t> refs_{0};
  std::mutex lock_;
  std::condition_variable ran_;
  int runs_ = 0;
};

template <class I>
I* Service(zun::IServiceLocator* root, Steps& steps, zun::iid_t iid, const char* what) {
  void* raw = nullptr;
  return steps.Check(what, root->GetInterface(iid, 0, &raw)) ? static_cast<I*>(raw) : nullptr;
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A settings structure written to an XML file and read back through the
// root's storage services.
void XmlRoad(zun::IServiceLocator* root, Steps& steps,
             const zun::SerializationDescriptor* descriptor) {
  char dir[] = "/tmp/zunhost-XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string file = std::string(dir) + "/settings.xml";
  auto* xml = Service<zun::data_storage::IXmlStorageFactory>(
      root, steps, zun::data_storage::IXmlStorageFactory::kIid, "get ZUN XML Storage Factory");
  auto* serializer = Service<zun::data_storage::IStorageSerializer>(
      root, steps, zun::data_storage::IStorageSerializer::kIid, "get ZUN Storage Serializer");
  if (xml && serializer) {
    zun::data_storage::IStorageNode* node = nullptr;
    const zun::ThreadManagerSettings written{12, 4500};
    if (steps.Check("create an XML file storage",
                    xml->CreateFromFile(Widen(file).c_str(), false, &node))) {
      steps.Check("write the settings into it", serializer->Serialize(node, &written, descriptor));
      steps.Check("save the file", node->Flush());
      node->Release();
    }
    node = nullptr;
    if (steps.Check("open the file again", xml->CreateFromFile(Widen(file).c_str(), true, &node))) {
      zun::ThreadManagerSettings read{};
      zun::result_t r = serializer->Deserialize(node, &read, descriptor);
      if (zun::Succeeded(r) && (read.maximumThreads != 12 || read.idleTimeout != 4500))
        r = zun::results::kUnexpected;
      steps.Check("read the settings back", r);
      node->Release();
    }
  }
  if (serializer) serializer->Release();
  if (xml) xml->Release();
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
      FileStream stream(file, true);
      zun::data_storage::IStorageNode* node = nullptr;
      if (steps.Check("create a JSON storage over a new file",
                      json->CreateStorage(&stream, nullptr, &node))) {
        steps.Check("write the settings into it",
                    serializer->Serialize(node, &written, descriptor));
        steps.Check("save the document", node->Flush());
        node->Release();
      }
    }
    {
      FileStream stream(file, false);
      zun::data_storage::IStorageNode* node = nullptr;
      if (steps.Check("open the JSON file again",
                      json->OpenStorage(&stream, true, nullptr, &node))) {
        zun::ThreadManagerSettings read{};
        r = serializer->Deserialize(node, &read, descriptor);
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

// True when `dir` holds at least one trace file and every one of them starts
// with the trace file header.
bool TraceFilesHaveHeader(const std::string& dir) {
  std::error_code error;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() != ".log") continue;
    std::FILE* file = std::fopen(entry.path().c_str(), "rb");
    if (!file) return false;
    char head[15] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (n != sizeof head || std::memcmp(head, "ZEQ TRACE FILE\t", sizeof head) != 0) return false;
    ++files;
  }
  return files > 0;
}

// The root's tracer writes through the module's rotating trace channel into
// `dir`; answers the channel (the caller releases it) or null.
zun::ITraceChannel* TraceIntoFiles(const Module& module, zun::IServiceLocator* root, Steps& steps,
                                   const std::string& dir) {
  zun::IObjectFactory* factory = nullptr;
  void* raw = nullptr;
  zun::result_t r = module.get_factory(root, zun::kRotateFileTraceChannelFactoryClassId, &factory);
  if (zun::Succeeded(r))
    r = factory->CreateInstance(root, zun::IRotateFileChannelFactory::kIid, &raw);
  if (!steps.Check("create the rotating trace channel factory", r)) return nullptr;
  auto* channels = static_cast<zun::IRotateFileChannelFactory*>(raw);
  const std::u16string wide_dir = Widen(dir);
  zun::RotateFileChannelSettings settings;
  settings.prefix = u"zunhost";
  settings.directory = wide_dir.c_str();
  settings.max_file_size = 1 << 20;
  settings.max_file_count = 4;
  zun::ITraceChannel* channel = nullptr;
  steps.Check("open a rotating trace file", channels->CreateChannel(&settings, &channel));
  channels->Release();
  return channel;
}

// The host's road: the root service locator and its standard services.
void RootRoad(const Module& module, HostServices& services, Steps& steps,
              const std::string& trace_dir) {
  // A root of its own (no parent): it makes its allocator and tracer.
  zun::IObjectFactory* root_factory = nullptr;
  void* raw_root = nullptr;
  zun::result_t made =
      module.get_factory(nullptr, zun::class_ids::kRootServiceLocator, &root_factory);
  if (zun::Succeeded(made))
    made = root_factory->CreateInstance(nullptr, zun::IServiceLocator::kIid, &raw_root);
  if (!steps.Check("create the root service locator", made)) return;
  auto* root = static_cast<zun::IServiceLocator*>(raw_root);
  auto* console =
      Create<zun::ITraceChannel>(module, services, steps, 0x45d26b24, "create a console channel");
  if (auto* tracer = Service<zun::ITracer>(root, steps, zun::ITracer::kIid, "get the tracer")) {
    void* raw = nullptr;
    if (console && zun::Succeeded(tracer->QueryInterface(zun::ITracerSettings::kIid, &raw))) {
      auto* settings = static_cast<zun::ITracerSettings*>(raw);
      steps.Check("point the root's tracer at the console", settings->SetChannel(console));
      settings->SetMaxLevel(300);
      if (zun::ITraceChannel* files = TraceIntoFiles(module, root, steps, trace_dir)) {
        steps.Check("point the root's tracer at the trace files", settings->SetChannel(files));
        settings->SetMaxLevel(800);
        files->Release();
      }
      settings->Release();
    }
    tracer->Release();
  }
  if (console) console->Release();

  CountingTask pooled, timed;
  if (auto* pool = Service<zun::IThreadPool1>(root, steps, zun::service_ids::kThreadPool1,
                                              "get ZUN ThreadPool1")) {
    if (steps.Check("run a task on the pool", pool->AddTask(&pooled, 0)))
      steps.Check("the task ran",
                  pooled.WaitForRun(5000) ? zun::results::kOk : zun::results::kTimeout);
    pool->Release();
  }
  if (auto* timer = Service<zun::ITimer>(root, steps, zun::service_ids::kTimer, "get ZUN Timer")) {
    if (steps.Check("set a timer task 10 ms ahead", timer->Set(&timed, 10)))
      steps.Check("the timer task fired",
                  timed.WaitForRun(5000) ? zun::results::kOk : zun::results::kTimeout);
    timer->Release();
  }

  auto* registry = Service<zun::IMetaInfoRegistry>(root, steps, zun::IMetaInfoRegistry::kIid,
                                                   "get the descriptor registry");
  auto* serializer = Service<zun::IBinarySerializer>(
      root, steps, zun::service_ids::kBinarySerializer, "get ZUN Binary Serializer");
  auto* allocator =
      Service<zun::IAllocator>(root, steps, zun::IAllocator::kIid, "get the allocator");
  const zun::SerializationDescriptor* descriptor = nullptr;
  if (registry && serializer && allocator &&
      steps.Check(
          "find the descriptor of ThreadManagerSettings",
          registry->GetMetaInfo(zun::ThreadManagerSettings::kSerializationId, &descriptor))) {
    const zun::ThreadManagerSettings written{64, 30000};
    std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    if (steps.Check("serialize it", serializer->Serialize(zun::ObjectRef{&written, descriptor},
                                                          allocator, &bytes, &size, 0))) {
      zun::ThreadManagerSettings read{};
      void* target = &read;
      zun::result_t r = serializer->Deserialize(bytes, size, &target, descriptor);
      if (zun::Succeeded(r) && (read.maximumThreads != 64 || read.idleTimeout != 30000))
        r = zun::results::kUnexpected;
      steps.Check("read it back", r);
      allocator->Free(bytes);
    }
  }
  if (descriptor) XmlRoad(root, steps, descriptor);
  if (descriptor) JsonRoad(module, root, steps, descriptor);
  if (descriptor) RegistryRoad(root, steps, descriptor);
  if (allocator) allocator->Release();
  if (serializer) serializer->Release();
  if (registry) registry->Release();

  // The channels were made with the root as their locator: the tracer lets
  // go of them before the root goes, or they would keep it alive.
  if (auto* tracer =
          Service<zun::ITracer>(root, steps, zun::ITracer::kIid, "get the tracer again")) {
    void* raw = nullptr;
    if (zun::Succeeded(tracer->QueryInterface(zun::ITracerSettings::kIid, &raw))) {
      auto* settings = static_cast<zun::ITracerSettings*>(raw);
      steps.Check("detach the tracer's channel", settings->SetChannel(nullptr));
      settings->Release();
    }
    tracer->Release();
  }
  root->Release();
  steps.Check("the root let go of the host's tasks", pooled.refs() == 0 && timed.refs() == 0
                                                         ? zun::results::kOk
                                                         : zun::results::kUnexpected);
}

}  // namespace

int SelfTest(const Module& module, const std::string& trace_dir) {
  // The registry layer keeps its files under $XDG_CONFIG_HOME; the self test
  // writes into a directory of its own.
  char config[] = "/tmp/zunhost-config-XXXXXX";
  if (mkdtemp(config)) setenv("XDG_CONFIG_HOME", config, 1);
  Steps steps;
  HostServices services;
  steps.Check("module may unload before any object", module.can_unload());
  PSFactoryRegistryRoad(module, services, steps);
  TracerRoad(module, services, steps);
  AllocatorsRoad(module, services, steps);
  // The trace of the root's road goes into files of the module's rotating
  // channel; a temporary directory unless the caller names one.
  std::string dir = trace_dir;
  char scratch[] = "/tmp/zunhost-trace-XXXXXX";
  const bool temporary = dir.empty() && mkdtemp(scratch);
  if (temporary) dir = scratch;
  RootRoad(module, services, steps, dir);
  steps.Check("the trace files begin with the trace file header",
              TraceFilesHaveHeader(dir) ? zun::results::kOk : zun::results::kNotFound);
  if (temporary) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  steps.Check("module may unload after every road", module.can_unload());
  steps.Check("the module holds no host service",
              services.outstanding() == 0 ? zun::results::kOk : zun::results::kUnexpected);
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  std::printf("%s\n", steps.failed() ? "selftest: FAILED" : "selftest: passed");
  return steps.failed() ? 1 : 0;
}

}  // namespace zunhost
