// What the resolvers' and the cache's tests share: a locator with a real
// thread manager (the pools' threads), factory registry entries and a served
// cache; texts of result lists.
#pragma once

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "network_services/source/dns/resolver_events/tests/recording_sink.h"
#include "zun/network/dns_cache.h"
#include "zun/network/resolver.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/text_conversion.h"
#include "zun/source/system/threads/thread_manager.h"
#include "zun/system/registries.h"

namespace zun::testing {

// Names with non-ASCII characters convert in UTF-8, as on any host.
inline const bool kUtf8Locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;

// Factories by class id, for the locator's factory registry.
class TestFactoryRegistry final : public StackObject<IRootFactoryRegistry> {
 public:
  result_t RegisterFactory(clsid_t class_id, IObjectFactory* factory) override {
    factories[class_id] = factory;
    return results::kOk;
  }
  result_t UnregisterFactory(clsid_t class_id) override {
    return factories.erase(class_id) ? results::kOk : results::kNotFound;
  }
  result_t GetFactory(clsid_t class_id, IObjectFactory** out) override {
    auto found = factories.find(class_id);
    if (found == factories.end()) return *out = nullptr, results::kNotFound;
    *out = found->second;
    (*out)->AddRef();
    return results::kOk;
  }
  result_t Initialise() override { return results::kOk; }

  std::map<clsid_t, IObjectFactory*> factories;
};

// Serves the allocator, the tracer, IThreadPoolFactory of a thread manager
// it starts, the factory registry and, once set, a cache under 0x4bc2df50.
class ResolverLocator final : public StackObject<IServiceLocator> {
 public:
  ResolverLocator() {
    EXPECT_EQ(CreateObject(this, &manager_), results::kOk);
    const ThreadManagerSettings settings{64, 60000};
    EXPECT_EQ(manager_->Init(&settings), results::kOk);
  }
  ~ResolverLocator() {
    cache = nullptr;
    manager_->Shutdown();
    manager_->Release();
  }

  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    if (iid == IThreadPoolFactory::kIid && serve_pools) return manager_->QueryInterface(iid, out);
    if (iid == IRootFactoryRegistry::kIid) return registry.QueryInterface(iid, out);
    if (iid == IDnsCache::kIid && cache) return cache->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }

  int CountLines(const std::string& text) const {
    int n = 0;
    for (const auto& line : tracer.lines()) n += line.text.find(text) != std::string::npos;
    return n;
  }
  // Lines that are exactly `text`.
  int CountExact(const std::string& text) const {
    int n = 0;
    for (const auto& line : tracer.lines()) n += line.text == text;
    return n;
  }

  TestAllocator allocator;
  TestTracer tracer;
  TestFactoryRegistry registry;
  InterfacePtr<IDnsCache> cache;
  bool serve_pools = true;

 private:
  services::ThreadManager* manager_ = nullptr;
};

inline std::vector<std::string> Texts(const std::vector<string_t>& list) {
  std::vector<std::string> out;
  for (const string_t& s : list) out.emplace_back(s.c_str());
  return out;
}
inline std::vector<std::string> Texts(const std::vector<wstring_t>& list) {
  std::vector<std::string> out;
  for (const wstring_t& s : list) out.emplace_back(Narrow(s.view()).c_str());
  return out;
}
inline wstring_t Wide(const char* utf8) { return Widen(std::string_view(utf8)); }

}  // namespace zun::testing
