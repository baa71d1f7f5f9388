// Host objects whose answers a test scripts, and the locator the bridge's
// tests hand to factories and proxies. Scripted objects count their closes
// and are never freed by Close, so a second close is counted, not a crash.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zun/host/host_objects.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::remoting::testing {

using host::host_code_t;
using host::HostValue;
using host::HostValueType;
using host::property_id_t;

// Properties and failures of a scripted object.
struct Script {
  std::map<property_id_t, HostValue> values;
  std::map<property_id_t, std::u16string> texts;
  // A property id whose set answers this code.
  std::map<property_id_t, host_code_t> set_failures;
  host_code_t done = host::host_codes::kExisted;
  int done_calls = 0;
  int closes = 0;
  std::vector<std::pair<property_id_t, HostValue>> sets;  // in order
};

template <class Interface>
class ScriptedBase : public Interface {
 public:
  host_code_t GetProperty(property_id_t id, HostValue* value) override {
    if (auto it = script.texts.find(id); it != script.texts.end()) {
      *value = HostValue{HostValueType::kString};
      return host::host_codes::kOk;
    }
    auto it = script.values.find(id);
    if (it == script.values.end()) return host::host_codes::kPropertyNotFound;
    *value = it->second;
    return host::host_codes::kOk;
  }
  host_code_t SetProperty(property_id_t id, const HostValue& value) override {
    script.sets.emplace_back(id, value);
    if (auto it = script.set_failures.find(id); it != script.set_failures.end()) return it->second;
    script.values[id] = value;
    return host::host_codes::kOk;
  }
  host_code_t GetStringProperty(property_id_t id, void* buffer, std::uint32_t size,
                                std::uint32_t* length, std::uint32_t) override {
    auto it = script.texts.find(id);
    if (it == script.texts.end()) return host::host_codes::kPropertyNotFound;
    *length = static_cast<std::uint32_t>(it->second.size() * 2);
    if (!buffer) return host::host_codes::kOk;
    if (size < *length + 2) return results::kBufferTooSmall;
    std::memcpy(buffer, it->second.c_str(), *length + 2);
    return host::host_codes::kOk;
  }
  host_code_t SetStringProperty(property_id_t id, const void* text, std::uint32_t length,
                                std::uint32_t code_page) override {
    script.sets.emplace_back(id, HostValue{HostValueType::kString, code_page});
    if (auto it = script.set_failures.find(id); it != script.set_failures.end()) return it->second;
    const auto* units = static_cast<const char16_t*>(text);
    script.texts[id] = length ? std::u16string(units, length / 2) : std::u16string(units);
    return host::host_codes::kOk;
  }
  host_code_t sysCreateObjectDone() override {
    ++script.done_calls;
    return script.done;
  }
  host_code_t Close() override {
    ++script.closes;
    return host::host_codes::kOk;
  }

  Script script;
};

// A host IO object over a byte vector.
class ScriptedIO final : public ScriptedBase<host::HostIO> {
 public:
  host::host_iid_t InterfaceId() override { return host::host_iids::kIO; }
  host_code_t SeekRead(std::uint64_t offset, void* buffer, std::uint32_t size,
                       std::uint32_t* done) override {
    *done = 0;
    if (offset >= data.size()) return host::host_codes::kEndOfData;
    const std::size_t n = std::min<std::size_t>(size, data.size() - offset);
    std::memcpy(buffer, data.data() + offset, n);
    *done = static_cast<std::uint32_t>(n);
    return host::host_codes::kOk;
  }
  host_code_t SeekWrite(std::uint64_t offset, const void* buffer, std::uint32_t size,
                        std::uint32_t* done) override {
    if (data.size() < offset + size) data.resize(offset + size);
    std::memcpy(data.data() + offset, buffer, size);
    *done = size;
    return host::host_codes::kOk;
  }
  host_code_t GetSize(std::uint64_t* size, std::uint32_t kind) override {
    if (kind != 0) return host::host_codes::kInvalidArgument;
    *size = data.size();
    return size_code;
  }
  host_code_t SetSize(std::uint64_t size) override {
    data.resize(size);
    return host::host_codes::kOk;
  }
  host_code_t Flush() override { return host::host_codes::kNothingDone; }

  std::vector<char> data;
  host_code_t size_code = host::host_codes::kOk;
};

// A host object of interface 31 that records its calls.
class ScriptedInterface31 final : public ScriptedBase<host::HostInterface31> {
 public:
  host::host_iid_t InterfaceId() override { return host::host_iids::kInterface31; }
  host_code_t Operation1(std::uint32_t a) override { return Record(1, {a}); }
  host_code_t Operation2(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                         std::uint64_t* scratch) override {
    scratch_was = *scratch;
    *scratch = 0xdeadbeef;
    return Record(2, {a, b, c, d});
  }
  host_code_t Operation3(std::uint32_t a, std::uint32_t b, std::uint32_t* value) override {
    *value = value3;
    return Record(3, {a, b});
  }
  host_code_t Operation4(std::uint32_t a, std::uint32_t b, std::uint32_t c) override {
    return Record(4, {a, b, c});
  }
  host_code_t Operation5(std::uint32_t a) override { return Record(5, {a}); }

  struct Call {
    int operation;
    std::vector<std::uint32_t> arguments;
  };
  std::vector<Call> calls;
  host_code_t answer = host::host_codes::kOk;
  std::uint32_t value3 = 0;
  std::uint64_t scratch_was = 1;

 private:
  host_code_t Record(int operation, std::vector<std::uint32_t> arguments) {
    calls.push_back({operation, std::move(arguments)});
    return answer;
  }
};

// A root that makes scripted IO objects (kept by the root) or refuses.
class ScriptedRoot final : public ScriptedBase<host::HostRoot> {
 public:
  host::host_iid_t InterfaceId() override { return host::host_iids::kRoot; }
  host_code_t sysCreateObject(host::HostObject** object, host::host_iid_t iid,
                              host::plugin_id_t plugin, std::uint32_t reserved) override {
    requests.push_back({iid, plugin, reserved});
    if (refusal != 0) return refusal;
    made.push_back(std::make_unique<ScriptedIO>());
    made.back()->script = next;
    *object = made.back().get();
    return host::host_codes::kOk;
  }

  struct Request {
    host::host_iid_t iid;
    host::plugin_id_t plugin;
    std::uint32_t reserved;
  };
  std::vector<Request> requests;
  std::vector<std::unique_ptr<ScriptedIO>> made;
  Script next;  // the script of the next object made
  host_code_t refusal = 0;
};

class RootProvider final : public zun::testing::StackObject<host::IHostRootProvider> {
 public:
  result_t GetRoot(host::HostRoot** out) override {
    ++calls;
    *out = root;
    return answer;
  }
  host::HostRoot* root = nullptr;
  result_t answer = results::kOk;
  int calls = 0;
};

// Serves the allocator and tracer of a TestLocator, the root provider when
// one is set, and anything else from `services` (the host's services).
// Counts the requests for ids other than allocator and tracer.
class BridgeLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) override {
    if (iid == IAllocator::kIid || iid == ITracer::kIid) return base.GetInterface(iid, param, out);
    ++asks;
    *out = nullptr;
    if (iid == host::IHostRootProvider::kIid && provider) return provider->QueryInterface(iid, out);
    if (iid == host::IHostProxyFactory::kIid && !serve_proxies) return results::kNoInterface;
    if (services) return services->GetInterface(iid, param, out);
    return results::kNoInterface;
  }
  std::uint32_t outstanding() const { return refs() + base.outstanding(); }

  zun::testing::TestLocator base;
  host::IHostRootProvider* provider = nullptr;
  IServiceLocator* services = nullptr;
  bool serve_proxies = true;
  int asks = 0;
};

}  // namespace zun::remoting::testing
