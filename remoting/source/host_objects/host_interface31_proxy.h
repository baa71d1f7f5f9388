// Class 0x869ef196: the proxy of a host object of host interface 31. It
// passes the interface through (IHostInterface31, host codes as they come)
// and offers the IO proxy base's property interface.
#pragma once

#include "remoting/source/host_objects/attached_host_object.h"
#include "remoting/source/host_objects/property_table.h"
#include "zun/host/host_objects.h"
#include "zun/remoting/host_object_proxies.h"
#include "zun/remoting/io_object_interfaces.h"
#include "zun/rtl/object.h"

namespace zun::remoting {

class HostInterface31Proxy final
    : public ServiceObject<HostInterface31Proxy, host::IHostObjectHolder, IHostInterface31,
                           IObjectProperties> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHostInterface31;
  explicit HostInterface31Proxy(IServiceLocator* locator) : ServiceObject(locator) {}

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

  // IHostInterface31: 0x80010100 while no object is attached, 0x80000042
  // for an object that does not offer host interface 31.
  result_t Operation1(std::uint32_t a) noexcept override;
  result_t Operation2(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                      std::uint32_t e) noexcept override;
  result_t Operation3() noexcept override;
  result_t Operation4(std::uint32_t a, std::uint32_t b, std::uint64_t* value) noexcept override;
  result_t Operation5(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                      std::uint32_t d) noexcept override;
  result_t Operation6(std::uint32_t a) noexcept override;
  // Sets kCloseRequested of the object's sub-object (when it has one), then
  // ends the use of the object as AttachedHostObject::Close does.
  result_t Operation7() noexcept override;

  // IObjectProperties (host_properties.h)
  // No own table: nothing to list.
  result_t EnumerateProperties(IPropertyEnumerator** enumerator) noexcept override {
    return PropertyTable().Enumerate(enumerator);
  }
  result_t GetPropertyCount(std::uint32_t* count) noexcept override { return PropertyTable().Count(count); }
  result_t GetProperty(std::uint32_t id, Variant* value) noexcept override;
  result_t SetProperty(std::uint32_t id, const Variant& value) noexcept override;

 private:
  result_t Attached(host::HostInterface31** object) noexcept;

  AttachedHostObject attached_;
};

}  // namespace zun::remoting
