// The host's main road: the root service locator, its standard services, and
// its trace written into the module's rotating trace files.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/environment/host_environment.h"
#include "host/steps.h"
#include "zun/serialization/binary_serializer.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/system/root_locator.h"
#include "zun/system/threads.h"
#include "zun/system/timer.h"
#include "zun/rtl/trace.h"
#include "zun/system/trace_channels.h"

namespace zunhost {

// True when `dir` holds at least one trace file and every one of them starts
// with the trace file header.
bool TraceFilesHaveHeader(const std::string& dir) {
  // With an error_code, a directory that cannot be opened yields an end iterator instead of an
  // exception. The loop then does not run, `files` stays 0 and the answer is false.
  std::error_code error;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    // Files with another extension are neither checked nor counted, so a directory holding only
    // those answers false as well.
    if (entry.path().extension() != ".log") continue;
    std::FILE* file = std::fopen(entry.path().c_str(), "rb");
    if (!file) return false;
    // Fifteen bytes are the fourteen characters of the text and the tab. No room is left for a
    // terminating null, which is why memcmp is used below and not a string comparison.
    char head[15] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // The length is tested first: a file cut off after, say, ten matching bytes fails, because
    // fread returns 10 and not 15.
    if (n != sizeof head || std::memcmp(head, "ZEQ TRACE FILE\t", sizeof head) != 0) return false;
    ++files;
  }
  return files > 0;
}

namespace {

// The root's tracer writes through the module's rotating trace channel into
// `dir`; answers the channel (the caller releases it) or null.
zun::ITraceChannel* TraceIntoFiles(const Module& module, zun::IServiceLocator* root, Steps& steps,
                                   const std::string& dir) {
  zun::IObjectFactory* factory = nullptr;
  void* raw = nullptr;
  zun::result_t r = module.get_factory(root, zun::kRotateFileTraceChannelFactoryClassId, &factory);
  if (zun::Succeeded(r))
    r = factory->CreateInstance(root, zun::IRotateFileChannelFactory::kIid, &raw);
  // `r` holds the first failure of the two calls above, so one step reports both the lookup of the
  // factory and the creation of the object.
  if (!steps.Check("create the rotating trace channel factory", r)) return nullptr;
  auto* channels = static_cast<zun::IRotateFileChannelFactory*>(raw);
  // Kept in a named variable because `settings.directory` only points into it. A temporary would
  // be gone before CreateChannel reads the path.
  const std::u16string wide_dir = Widen(dir);
  zun::RotateFileChannelSettings settings;
  settings.prefix = u"zunhost";
  settings.directory = wide_dir.c_str();
  settings.max_file_size = 1 << 20;
  settings.max_file_count = 4;
  zun::ITraceChannel* channel = nullptr;
  steps.Check("open a rotating trace file", channels->CreateChannel(&settings, &channel));
  // Only the channel's reference goes to the caller. When CreateChannel fails, `channel` keeps its
  // initial null and RootRoad skips the switch to files.
  channels->Release();
  return channel;
}

}  // namespace

// The host's road: the root service locator and its standard services.
void RootRoad(const Module& module, HostServices& services, Steps& steps,
              const std::string& trace_dir) {
  // A root of its own (no parent): it makes its allocator and tracer.
  zun::IObjectFactory* root_factory = nullptr;
  void* raw_root = nullptr;
  // The locator argument is null in both calls because no root exists yet.
  zun::result_t made =
      module.get_factory(nullptr, zun::class_ids::kRootServiceLocator, &root_factory);
  if (zun::Succeeded(made))
    made = root_factory->CreateInstance(nullptr, zun::IServiceLocator::kIid, &raw_root);
  if (!steps.Check("create the root service locator", made)) return;
  auto* root = static_cast<zun::IServiceLocator*>(raw_root);
  zun::IServiceLocator* environment = nullptr;
  if (steps.Check("make the host's environment service", CreateHostEnvironment(module.data, &environment))) {
    // The local reference is given back right after this; from here on the environment service is
    // reached through the root.
    steps.Check("offer it through the root", zun::AddLocatorToRoot(root, environment));
    environment->Release();
  }
  auto* console =
      Create<zun::ITraceChannel>(module, services, steps, 0x45d26b24, "create a console channel");
  if (auto* tracer = Service<zun::ITracer>(root, steps, zun::ITracer::kIid, "get the tracer")) {
    void* raw = nullptr;
    // The file channel is set up inside this branch too. Without a console channel, or without the
    // settings interface, the tracer therefore keeps the channel it was made with.
    if (console && zun::Succeeded(tracer->QueryInterface(zun::ITracerSettings::kIid, &raw))) {
      auto* settings = static_cast<zun::ITracerSettings*>(raw);
      steps.Check("point the root's tracer at the console", settings->SetChannel(console));
      settings->SetMaxLevel(300);
      if (zun::ITraceChannel* files = TraceIntoFiles(module, root, steps, trace_dir)) {
        // This replaces the console channel, so the roads further down trace into files, with the
        // maximum level raised from 300 to 800. SelfTest checks the headers of these files after
        // RootRoad has returned.
        steps.Check("point the root's tracer at the trace files", settings->SetChannel(files));
        settings->SetMaxLevel(800);
        files->Release();
      }
      settings->Release();
    }
    tracer->Release();
  }
  if (console) console->Release();

  // Both tasks live on this stack frame while the pool and the timer hold references to them. They
  // are declared here, outside the blocks that use them, so that they outlive the root; the last
  // step checks that both counts are 0.
  CountingTask pooled, timed;
  if (auto* pool = Service<zun::IThreadPool1>(root, steps, zun::service_ids::kThreadPool1,
                                              "get ZUN ThreadPool1")) {
    // The wait is made only if the task was accepted; otherwise it would just sit out its whole
    // timeout and report a second failure for the same cause.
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
  // Stays null unless all three services are there and the lookup works. The roads for XML, JSON
  // and the registry need it, and are skipped when it is null.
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
      // Starts out zeroed, so the values 64 and 30000 can be found in it only if Deserialize put
      // them there.
      zun::ThreadManagerSettings read{};
      // Deserialize takes the address of a pointer. Pointing it at `read` beforehand offers an
      // existing object to fill.
      void* target = &read;
      zun::result_t r = serializer->Deserialize(bytes, size, &target, descriptor);
      // A successful call alone is not enough: if idleTimeout came back as 0, for example, `r`
      // would turn into kUnexpected and the step would fail.
      if (zun::Succeeded(r) && (read.maximumThreads != 64 || read.idleTimeout != 30000))
        r = zun::results::kUnexpected;
      steps.Check("read it back", r);
      // Serialize was given this allocator for its output, so the buffer must go back to the same
      // one. `size` is no longer needed at that point.
      allocator->Free(bytes);
    }
  }
  // These two roads do not use the descriptor and run even when the lookup above failed.
  FormatRegistryRoad(root, steps);
  FormatRecognizerRoad(module, root, steps);
  if (descriptor) XmlRoad(root, steps, descriptor);
  if (descriptor) JsonRoad(module, root, steps, descriptor);
  if (descriptor) RegistryRoad(root, steps, descriptor);
  SchedulerRoad(module, root, steps);
  RemoteRoad(module, root, steps);
  SystemInfoRoad(module, root, steps);
  HostObjectsRoad(module, root, steps);
  SharedFileRoad(module, root, steps);
  DnsCacheRoad(module, services, root, steps);
  HttpClientRoad(module, root, steps);
  // The three services are held until every road has run, so the registry that supplied
  // `descriptor` is still referenced while the roads use it. Each may be null if its lookup
  // failed.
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
      // By now the tracer has either the file channel or the console channel. Setting null covers
      // both cases without having to know which.
      steps.Check("detach the tracer's channel", settings->SetChannel(nullptr));
      settings->Release();
    }
    tracer->Release();
  }
  root->Release();
  // Can only be judged after the root's release above, since services that the root holds may
  // themselves still hold a task. One leftover reference on either task fails the step.
  steps.Check("the root let go of the host's tasks", pooled.refs() == 0 && timed.refs() == 0
                                                         ? zun::results::kOk
                                                         : zun::results::kUnexpected);
}

}  // namespace zunhost
