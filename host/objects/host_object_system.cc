/*
 * Builds the root object through which IO objects are made, and counts them. A single Root, owned
 * by HostObjectSystem, picks a FileObject or DeviceObject by plugin id and passes it the shared
 * counters. Root also holds the framework locator, which is swapped and read under one mutex. The
 * system's destructor drops that locator before the root itself goes.
 */
#include "host/objects/host_object_system.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "host/objects/device_object.h"
#include "host/objects/file_object.h"
#include "host/objects/property_object.h"

namespace zun::host {

// Makes objects; reports the framework locator. Safe from any thread.
class HostObjectSystem::Root final : public PropertyObject<HostRoot> {
 public:
  Root(ObjectCounters& counters, HostObjectSettings settings)
      : counters_(counters), settings_(std::move(settings)) {
    if (settings_.temporary_directory.empty()) {
      // An empty TMPDIR counts as unset.
      const char* tmp = std::getenv("TMPDIR");
      settings_.temporary_directory = tmp && *tmp ? tmp : "/tmp";
    }
    set_finished();
  }

  host_iid_t InterfaceId() noexcept override { return host_iids::kRoot; }
  host_code_t sysCreateObjectDone() noexcept override { return host_codes::kExisted; }
  // The root belongs to the system's unique_ptr, so callers cannot close it.
  host_code_t Close() noexcept override { return results::kNotSupported; }

  host_code_t sysCreateObject(HostObject** object, host_iid_t iid, plugin_id_t plugin,
                              std::uint32_t reserved) noexcept override {
    if (!object) return host_codes::kInvalidArgument;
    *object = nullptr;
    if (reserved != 0) return host_codes::kInvalidArgument;
    // The plugin is judged before the interface id: an unknown plugin gives kObjectNotFound
    // whatever iid says.
    if (plugin != plugins::kNativeFile && plugin != plugins::kDevice &&
        plugin != plugins::kTemporaryFile)
      return host_codes::kObjectNotFound;
    if (iid != host_iids::kIO) return host_codes::kInvalidArgument;
    try {
      HostIO* made = nullptr;
      if (plugin == plugins::kDevice) {
        made = new DeviceObject(counters_, settings_.device_tree);
      } else {
        auto* file = new FileObject(counters_);
        if (plugin == plugins::kTemporaryFile) {
          if (host_code_t code = file->OpenTemporary(settings_.temporary_directory);
              code != host_codes::kOk) {
            // Deleted here and not yet counted as made, so a failed open leaves objects_open
            // unchanged.
            delete file;
            return code;
          }
        }
        made = file;
      }
      counters_.made.fetch_add(1, std::memory_order_relaxed);
      *object = made;
      return host_codes::kOk;
    } catch (const std::bad_alloc&) {
      return results::kOutOfMemory;
    }
  }

  void SetFrameworkLocator(IServiceLocator* locator) noexcept {
    // Declared outside the locked block, so the old locator is released after the mutex is free; a
    // release that called back into this object would otherwise block on it.
    InterfacePtr<IServiceLocator> old;
    {
      std::lock_guard guard(lock_);
      old = std::move(locator_);
      locator_.Assign(locator);
    }
  }

 protected:
  host_code_t ReadProperty(property_id_t id, HostValue* value) noexcept override {
    if (id != properties::kFrameworkLocator) return host_codes::kPropertyNotFound;
    *value = HostValue{};
    // The reference is added under the lock, or another thread could swap out the locator and
    // release it between get and AddRef. That reference passes to the caller; with no locator set
    // the answer is kOk and an empty value.
    std::lock_guard guard(lock_);
    if (locator_) {
      value->type = HostValueType::kFrameworkObject;
      value->framework = locator_.get();
      value->framework->AddRef();
    }
    return host_codes::kOk;
  }
  host_code_t WriteProperty(property_id_t id, const HostValue&) noexcept override {
    return id == properties::kFrameworkLocator ? results::kInvalidState
                                               : host_codes::kPropertyNotFound;
  }

 private:
  ObjectCounters& counters_;
  HostObjectSettings settings_;
  std::mutex lock_;
  InterfacePtr<IServiceLocator> locator_;
};

HostObjectSystem::HostObjectSystem(HostObjectSettings settings)
    : root_(std::make_unique<Root>(counters_, std::move(settings))) {}

HostObjectSystem::~HostObjectSystem() { root_->SetFrameworkLocator(nullptr); }

HostRoot* HostObjectSystem::root() noexcept { return root_.get(); }

void HostObjectSystem::SetFrameworkLocator(IServiceLocator* locator) noexcept {
  root_->SetFrameworkLocator(locator);
}

}  // namespace zun::host
