// Class 0x75dbfb2a: the proxy of a host object that offers one 8-byte value
// (property 0x20500055). Its stream answers 0x80000043 to everything; its
// property interface reads that one property (0x8000004c for any other id,
// 0x8000006a while no object is attached) and writes none.
#pragma once

#include "remoting/source/host_objects/attached_host_object.h"
#include "remoting/source/host_objects/property_table.h"
#include "zun/host/host_objects.h"
#include "zun/remoting/host_object_proxies.h"
#include "zun/remoting/io_object_interfaces.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"

namespace zun::remoting {

class HostValueProxy final
    : public ServiceObject<HostValueProxy, host::IHostObjectHolder, IIO, IObjectProperties> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHostValue;
  explicit HostValueProxy(IServiceLocator* locator) : ServiceObject(locator) {}

  // IHostObjectHolder
  result_t AttachOwned(host::HostObject* object) noexcept override {
    return attached_.AttachOwned(object);
  }
  result_t Detach() noexcept override { return attached_.Detach(); }
  result_t GetHostObject(host::HostObject** object) noexcept override {
    return attached_.GetHostObject(object);
  }
  result_t AttachShared(host::HostObject* object) noexcept override {
    return attached_.AttachShared(object);
  }

  // IIO
  result_t Read(void*, std::uint32_t, std::uint32_t* done) noexcept override {
    if (done) *done = 0;
    return results::kNotImplemented;
  }
  result_t Write(const void*, std::uint32_t, std::uint32_t* done) noexcept override {
    if (done) *done = 0;
    return results::kNotImplemented;
  }
  result_t Seek(std::uint32_t, std::int64_t, std::uint64_t*) noexcept override {
    return results::kNotImplemented;
  }
  result_t GetPosition(std::uint64_t*) noexcept override { return results::kNotImplemented; }
  result_t GetSize(std::uint64_t*) noexcept override { return results::kNotImplemented; }
  result_t SetSize(std::uint64_t) noexcept override { return results::kNotImplemented; }
  result_t Flush() noexcept override { return results::kNotImplemented; }

  // IObjectProperties: the value as uint64.
  // No own table: nothing to list.
  result_t EnumerateProperties(IPropertyEnumerator** enumerator) noexcept override {
    return PropertyTable().Enumerate(enumerator);
  }
  result_t GetPropertyCount(std::uint32_t* count) noexcept override { return PropertyTable().Count(count); }
  result_t GetProperty(std::uint32_t id, Variant* value) noexcept override;
  result_t SetProperty(std::uint32_t, const Variant&) noexcept override {
    return results::kNotImplemented;
  }

 private:
  AttachedHostObject attached_;
};

}  // namespace zun::remoting
