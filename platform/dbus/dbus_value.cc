#include "platform/dbus/dbus_value.h"

namespace zun::platform {

const DbusValue& DbusValue::Unwrapped() const noexcept {
  const DbusValue* value = this;
  while (value->type == 'v' && value->items.size() == 1) value = &value->items[0];
  return *value;
}

const DbusValue* DbusValue::Member(std::string_view key) const noexcept {
  const DbusValue& self = Unwrapped();
  if (self.type != 'a' || self.element != '{') return nullptr;
  for (const DbusValue& entry : self.items) {
    if (entry.type != 'e' || entry.items.size() != 2 || entry.items[0].type != 's') continue;
    if (entry.items[0].text == key) return &entry.items[1].Unwrapped();
  }
  return nullptr;
}

bool DbusValue::AsU32(std::uint32_t& out) const noexcept {
  const DbusValue& self = Unwrapped();
  if (self.type != 'u') return false;
  out = static_cast<std::uint32_t>(self.number);
  return true;
}

bool DbusValue::AsBool(bool& out) const noexcept {
  const DbusValue& self = Unwrapped();
  if (self.type != 'b') return false;
  out = self.number != 0;
  return true;
}

bool DbusValue::AsText(std::string& out) const {
  const DbusValue& self = Unwrapped();
  if (self.type != 's' && self.type != 'o' && self.type != 'g') return false;
  out = self.text;
  return true;
}

bool DbusValue::AsBytes(std::string& out) const {
  const DbusValue& self = Unwrapped();
  if (self.type != 'a' || self.element != 'y') return false;
  out = self.text;
  return true;
}

bool DbusValue::AsPaths(std::vector<std::string>& out) const {
  const DbusValue& self = Unwrapped();
  if (self.type != 'a' || self.element != 'o') return false;
  out.clear();
  for (const DbusValue& item : self.items) {
    if (item.type != 'o') return false;
    out.push_back(item.text);
  }
  return true;
}

}  // namespace zun::platform
