// HostIOProxyBase: the base of the host object proxies that offer the
// stream. It is the proxy's holder of its host object (IHostObjectHolder,
// also the answer to id 0) and forwards five interfaces to that object:
// IIO, IObjectProperties, IObjectAccess, IObjectClose and
// IFileAttributesTimes (zun/remoting/io_object_interfaces.h), plus the
// further interfaces `Extra` that the derived class implements itself.
//
//   class HostIOProxy final : public HostIOProxyBase<HostIOProxy> {
//    public:
//     explicit HostIOProxy(IServiceLocator* locator) : HostIOProxyBase(locator) {}
//   };
//
// A derived class answers property ids of its own by overriding
// GetProperty / SetProperty and passing the rest to the base. The base's own
// property table (own_properties()) is what EnumerateProperties and
// GetPropertyCount list; the base's get and set go to the host object. Closing
// (IObjectClose) goes through the proxy's own property interface, so it
// sees those overrides.
#pragma once

#include "remoting/source/host_objects/host_io_core.h"
#include "remoting/source/host_objects/host_properties.h"
#include "remoting/source/host_objects/property_table.h"
#include "zun/host/host_objects.h"
#include "zun/remoting/io_object_interfaces.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"

namespace zun::remoting {

template <class Derived, class... Extra>
class HostIOProxyBase
    : public ServiceObject<Derived, host::IHostObjectHolder, IIO, IObjectProperties, IObjectAccess,
                           IObjectClose, IFileAttributesTimes, Extra...> {
  using Base = ServiceObject<Derived, host::IHostObjectHolder, IIO, IObjectProperties,
                             IObjectAccess, IObjectClose, IFileAttributesTimes, Extra...>;

 public:
  // IHostObjectHolder
  result_t AttachOwned(host::HostObject* object) noexcept override {
    return core_.attached().AttachOwned(object);
  }
  result_t Detach() noexcept override { return core_.attached().Detach(); }
  result_t GetHostObject(host::HostObject** object) noexcept override {
    return core_.attached().GetHostObject(object);
  }
  result_t AttachShared(host::HostObject* object) noexcept override {
    return core_.attached().AttachShared(object);
  }

  // IIO
  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    return core_.Read(buffer, count, done);
  }
  result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    return core_.Write(buffer, count, done);
  }
  result_t Seek(std::uint32_t origin, std::int64_t distance,
                std::uint64_t* position) noexcept override {
    return core_.Seek(origin, distance, position);
  }
  result_t GetPosition(std::uint64_t* position) noexcept override {
    return core_.GetPosition(position);
  }
  result_t GetSize(std::uint64_t* size) noexcept override { return core_.GetSize(size); }
  result_t SetSize(std::uint64_t size) noexcept override { return core_.SetSize(size); }
  result_t Flush() noexcept override { return core_.Flush(); }

  // IObjectProperties
  result_t GetProperty(std::uint32_t id, Variant* value) noexcept override {
    return GetHostProperty(core_.attached(), id, value);
  }
  result_t SetProperty(std::uint32_t id, const Variant& value) noexcept override {
    return SetHostProperty(core_.attached(), id, value);
  }
  result_t EnumerateProperties(IPropertyEnumerator** enumerator) noexcept override {
    return properties_.Enumerate(enumerator);
  }
  result_t GetPropertyCount(std::uint32_t* count) noexcept override { return properties_.Count(count); }

  // IObjectAccess
  result_t GetAccessMode(std::uint32_t* access) noexcept override {
    return core_.GetAccessMode(access);
  }
  result_t SetAccessMode(std::uint32_t access) noexcept override {
    return core_.SetAccessMode(access);
  }
  result_t CheckAccess(std::uint32_t) noexcept override { return results::kNotImplemented; }

  // IObjectClose: asks the host to let the object go, then ends the use.
  result_t Close() noexcept override {
    IObjectProperties* properties = this;
    Variant value;
    try {
      value = Variant::Of<variant_tags::kBool>(true);
    } catch (...) {
      return ResultFromCaughtException();
    }
    if (result_t r = properties->SetProperty(host::properties::kCloseRequested, value); Failed(r))
      return r;
    return properties->GetProperty(kCloseNowProperty, &value);
  }

  // IFileAttributesTimes
  result_t GetName(wstring_t* name) noexcept override { return core_.GetName(name); }
  result_t GetAttributes(std::uint32_t* attributes) noexcept override {
    return core_.GetAttributes(attributes);
  }
  result_t GetCreationTime(std::uint64_t* time) noexcept override {
    return core_.GetTime(host::properties::kCreationTime, time);
  }
  result_t GetLastAccessTime(std::uint64_t* time) noexcept override {
    return core_.GetTime(host::properties::kLastAccessTime, time);
  }
  result_t GetLastWriteTime(std::uint64_t* time) noexcept override {
    return core_.GetTime(host::properties::kLastWriteTime, time);
  }
  result_t SetAttributes(std::uint32_t attributes) noexcept override {
    return core_.SetAttributes(attributes);
  }
  result_t SetCreationTime(std::uint64_t time) noexcept override {
    return core_.SetTime(host::properties::kCreationTime, time);
  }
  result_t SetLastAccessTime(std::uint64_t time) noexcept override {
    return core_.SetTime(host::properties::kLastAccessTime, time);
  }
  result_t SetLastWriteTime(std::uint64_t time) noexcept override {
    return core_.SetTime(host::properties::kLastWriteTime, time);
  }

 protected:
  explicit HostIOProxyBase(IServiceLocator* locator) : Base(locator) {}
  ~HostIOProxyBase() = default;

  HostIOCore& core() noexcept { return core_; }
  AttachedHostObject& attached() noexcept { return core_.attached(); }
  PropertyTable& own_properties() noexcept { return properties_; }

 private:
  HostIOCore core_;
  PropertyTable properties_;
};

}  // namespace zun::remoting
