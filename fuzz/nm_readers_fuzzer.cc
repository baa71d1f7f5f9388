// Arbitrary bytes as a decoded D-Bus value tree, into the readers of
// NetworkManager's objects (active connections, connection settings,
// hardware addresses, access points) and the rules made of what they read.
// A reader answers true or false, never reads past the tree, and what it
// fills obeys its limits (an SSID of at most 32 bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dbus/dbus_value.h"
#include "platform/netlist/network_list.h"
#include "platform/netlist/nm_readers.h"

namespace {

using zun::platform::DbusValue;

// The keys the readers look for, so that a tree meets them often.
constexpr const char* kKeys[] = {"Uuid", "Connection", "State", "Id", "Devices", "Ip4Config",
                                 "Ip6Config", "connection", "id", "zone", "PermHwAddress",
                                 "HwAddress", "Ssid", "Flags", "WpaFlags", "RsnFlags"};
constexpr char kTypes[] = {'y', 'b', 'u', 'i', 's', 'o', 'g', 'a', 'r', 'e', 'v', 't'};
constexpr char kElements[] = {'y', 'o', 's', 'u', '{', 'v'};

class Builder {
 public:
  Builder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  DbusValue Value(int depth) {
    DbusValue v;
    v.type = depth >= zun::platform::kDbusMaxDepth ? 's' : kTypes[Byte() % sizeof(kTypes)];
    switch (v.type) {
      case 's':
      case 'o':
      case 'g':
        v.text = Text();
        break;
      case 'a': {
        v.element = kElements[Byte() % sizeof(kElements)];
        if (v.element == 'y') {
          v.text = Text();
          break;
        }
        const int count = Byte() % 6;
        for (int i = 0; i < count && !Empty(); ++i)
          v.items.push_back(v.element == '{' ? Entry(depth + 1) : Value(depth + 1));
        break;
      }
      case 'e':
        v = Entry(depth);
        break;
      case 'r': {
        const int count = Byte() % 4;
        for (int i = 0; i < count && !Empty(); ++i) v.items.push_back(Value(depth + 1));
        break;
      }
      case 'v':
        if (Byte() % 8) v.items.push_back(Value(depth + 1));
        break;
      default:
        for (int i = 0; i < 4; ++i) v.number = v.number << 8 | Byte();
        break;
    }
    return v;
  }

  DbusValue Entry(int depth) {
    DbusValue entry;
    entry.type = 'e';
    DbusValue key;
    key.type = Byte() % 16 ? 's' : 'u';
    const std::uint8_t pick = Byte();
    key.text = pick < 224 ? kKeys[pick % std::size(kKeys)] : Text();
    entry.items.push_back(std::move(key));
    if (Byte() % 16) entry.items.push_back(Value(depth + 1));
    return entry;
  }
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  std::string Text() {
    std::size_t n = Byte() % 48;
    if (n > size_ - at_) n = size_ - at_;
    std::string text(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return text;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun::platform;
  Builder builder(data, size);
  // An array of entries (what every reader is given) unless the first byte
  // asks for any value.
  DbusValue tree;
  if (size > 0 && data[0] == 0xFF) {
    (void)builder.Byte();
    tree = builder.Value(0);
  } else {
    tree.type = 'a';
    tree.element = '{';
    while (!builder.Empty() && tree.items.size() < 24) tree.items.push_back(builder.Entry(1));
  }

  NmActiveConnection active;
  if (ReadNmActiveConnection(tree, active)) {
    zun::Guid id;
    (void)ParseUuid(active.uuid, id);
  }
  NmConnectionSettings settings;
  if (ReadNmConnectionSettings(tree, settings)) {
    const std::uint32_t category = CategoryOfZone(settings.zone);
    if (category > kNetworkCategoryDomainAuthenticated) std::abort();
  }
  std::uint8_t address[6];
  if (ReadNmHardwareAddress(tree, address)) (void)AdapterIdOf(address);
  NmAccessPoint ap;
  switch (ReadNmAccessPoint(tree, ap)) {
    case NmAccessPointRead::kOk:
      if (ap.ssid.size() > 32) std::abort();
      (void)AuthAlgorithmOf(ap);
      (void)CipherAlgorithmOf(ap);
      break;
    default:
      if (!ap.ssid.empty() || ap.flags || ap.wpa_flags || ap.rsn_flags) std::abort();  // nothing filled
      break;
  }
  return 0;
}
