// The property half of every host object of this host: the four property
// operations over a PropertyTable, with a hook for properties the object
// answers live (times, its framework locator). Exceptions never leave.
#pragma once

#include "host/objects/property_table.h"
#include "zun/host/host_objects.h"

namespace zun::host {

template <class Interface>
class PropertyObject : public Interface {
 public:
  host_code_t GetProperty(property_id_t id, HostValue* value) noexcept override {
    if (!value) return host_codes::kInvalidArgument;
    return ReadProperty(id, value);
  }
  host_code_t SetProperty(property_id_t id, const HostValue& value) noexcept override {
    return WriteProperty(id, value);
  }
  host_code_t GetStringProperty(property_id_t id, void* buffer, std::uint32_t size,
                                std::uint32_t* length, std::uint32_t code_page) noexcept override {
    return properties_.GetString(id, buffer, size, length, code_page);
  }
  host_code_t SetStringProperty(property_id_t id, const void* text, std::uint32_t length,
                                std::uint32_t code_page) noexcept override {
    return properties_.SetString(id, text, length, code_page, finished_);
  }

 protected:
  PropertyObject() = default;
  ~PropertyObject() = default;
  PropertyObject(const PropertyObject&) = delete;
  PropertyObject& operator=(const PropertyObject&) = delete;

  // Live properties go here; the rest to the table.
  virtual host_code_t ReadProperty(property_id_t id, HostValue* value) noexcept {
    return properties_.Get(id, value);
  }
  virtual host_code_t WriteProperty(property_id_t id, const HostValue& value) noexcept {
    return properties_.Set(id, value, finished_);
  }

  PropertyTable& properties() noexcept { return properties_; }
  const PropertyTable& properties() const noexcept { return properties_; }
  bool finished() const noexcept { return finished_; }
  void set_finished() noexcept { finished_ = true; }

 private:
  PropertyTable properties_;
  bool finished_ = false;
};

}  // namespace zun::host
