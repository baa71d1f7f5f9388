// The self test's pieces: the printed steps and the helpers every road uses
// to make objects through the module and to get services from a locator.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "host/host_services.h"
#include "host/selftest.h"
#include "zun/rtl/iobject.h"
#include "zun/serialization/descriptor.h"
#include "zun/system/threads.h"

namespace zunhost {

// Prints each step and remembers a failure.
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

// Creates an object of `class_id` through the module, with `locator` as its
// locator, and answers interface I.
template <class I>
inline I* Create(const Module& module, zun::IServiceLocator* locator, Steps& steps,
                 zun::clsid_t class_id, const char* what) {
  zun::IObjectFactory* factory = nullptr;
  void* raw = nullptr;
  zun::result_t r = module.get_factory(locator, class_id, &factory);
  if (zun::Succeeded(r)) r = factory->CreateInstance(locator, I::kIid, &raw);
  return steps.Check(what, r) ? static_cast<I*>(raw) : nullptr;
}

template <class I>
inline I* Create(const Module& module, HostServices& services, Steps& steps, zun::clsid_t class_id,
                 const char* what) {
  return Create<I>(module, static_cast<zun::IServiceLocator*>(&services), steps, class_id, what);
}

template <class I>
inline I* Service(zun::IServiceLocator* root, Steps& steps, zun::iid_t iid, const char* what) {
  void* raw = nullptr;
  return steps.Check(what, root->GetInterface(iid, 0, &raw)) ? static_cast<I*>(raw) : nullptr;
}

inline std::u16string Widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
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

// The roads, in the order the self test takes them.
void PSFactoryRegistryRoad(const Module& module, HostServices& services, Steps& steps);
void TracerRoad(const Module& module, HostServices& services, Steps& steps);
void AllocatorsRoad(const Module& module, HostServices& services, Steps& steps);
// The root service locator and what it serves; its trace goes into `trace_dir`.
void RootRoad(const Module& module, HostServices& services, Steps& steps,
              const std::string& trace_dir);
// Settings written and read back through the root's storages.
// The shipped format registry in the root environment's "%Data%".
void FormatRegistryRoad(zun::IServiceLocator* root, Steps& steps);
// The format recognizer on the root's locator; needs the registry in "%Data%".
void FormatRecognizerRoad(const Module& module, zun::IServiceLocator* root, Steps& steps);
void XmlRoad(zun::IServiceLocator* root, Steps& steps,
             const zun::SerializationDescriptor* descriptor);
void RegistryRoad(zun::IServiceLocator* root, Steps& steps,
                  const zun::SerializationDescriptor* descriptor);
void JsonRoad(const Module& module, zun::IServiceLocator* root, Steps& steps,
              const zun::SerializationDescriptor* descriptor);
bool TraceFilesHaveHeader(const std::string& dir);
// A schedule set through the module's scheduler, delivered and stored in a
// persistent storage file the host offers through `root`.
void SchedulerRoad(const Module& module, zun::IServiceLocator* root, Steps& steps);
// The scheduler of a second host process, driven across a connection.
void RemoteRoad(const Module& module, zun::IServiceLocator* root, Steps& steps);
// Numeric hosts resolved through the module's DNS client.
void DnsClientRoad(const Module& module, HostServices& services, Steps& steps);
// The file SHA-256 hasher over a file of known content and over this program.
void FileHasherRoad(const Module& module, HostServices& services, Steps& steps);
// A TLS server and client session through the module, talking through memory.
void SecureLogicRoad(const Module& module, HostServices& services, Steps& steps);
// The packed IO factory opens a plain stream.
void PackedIoRoad(const Module& module, HostServices& services, Steps& steps);
// The version information loader on this program.
void FileVersionRoad(const Module& module, HostServices& services, Steps& steps);
// A shared file written twice through the accessor, with a subscriber.
void SharedFileRoad(const Module& module, zun::IServiceLocator* root, Steps& steps);
// The DNS cache served by the root, and a caching forward front over it.
void DnsCacheRoad(const Module& module, HostServices& services, zun::IServiceLocator* root,
                  Steps& steps);
// A storage by name through the module's key/value storage factories.
void KeyValueStorageRoad(const Module& module, HostServices& services, Steps& steps);
// Three URLs normalized through the module, in both forms.
void UrlNormalizerRoad(const Module& module, HostServices& services, Steps& steps);
// The proxy settings provider's answers in mode 0 and mode 1.
void ProxyRoad(const Module& module, HostServices& services, Steps& steps);
// Records through the module's persistent queue, across two factories.
void PersistentQueueRoad(const Module& module, HostServices& services, Steps& steps);
// A real file opened through the module's file factory over host objects.
void HostObjectsRoad(const Module& module, zun::IServiceLocator* root, Steps& steps);
// The working set, a thread scenario, the machine's identifier, the local
// principals and the profiles, through the system information components.
void SystemInfoRoad(const Module& module, zun::IServiceLocator* root, Steps& steps);

// A plain HTTP client against a one-line answer the road serves on 127.0.0.1.
void HttpClientRoad(const Module& module, zun::IServiceLocator* root, Steps& steps);

// The connection status and the wireless networks (GetWlanNetworks(3)).
void NetworkInfoRoad(const Module& module, HostServices& services, Steps& steps);

}  // namespace zunhost
