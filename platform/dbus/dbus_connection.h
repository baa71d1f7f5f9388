// Connections to the system bus (sd_bus_open_system, so
// DBUS_SYSTEM_BUS_ADDRESS names another bus), method calls whose replies
// come back as value trees, and a listener thread that hands matching
// signals to a handler.
//
// Calls answer Win32 numbers: 0; 50 when libsystemd cannot be had; 1062
// (service not started) when the destination has no owner on the bus; 13
// (invalid data) for a reply that does not decode; 1460 for a call the bus
// did not answer in time; another number translated from the errno sd-bus
// gave. A connection is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/dbus/dbus_value.h"


namespace zun::platform {

inline constexpr std::uint32_t kErrorServiceNotActive = 1062;

class DbusConnection {
 public:
  static std::uint32_t OpenSystem(std::unique_ptr<DbusConnection>& connection) noexcept;
  ~DbusConnection();
  DbusConnection(const DbusConnection&) = delete;
  DbusConnection& operator=(const DbusConnection&) = delete;

  // Calls `member` with up to two string arguments; `reply` becomes a
  // structure ('r') of the reply's arguments.
  std::uint32_t Call(const char* destination, const char* path, const char* interface,
                     const char* member, const std::vector<std::string>& arguments,
                     DbusValue& reply) noexcept;
  // org.freedesktop.DBus.Properties.Get: the property's value (unwrapped).
  std::uint32_t GetProperty(const char* destination, const std::string& path,
                            const char* interface, const char* name, DbusValue& value) noexcept;
  // org.freedesktop.DBus.Properties.GetAll: an a{sv}.
  std::uint32_t GetAllProperties(const char* destination, const std::string& path,
                                 const char* interface, DbusValue& properties) noexcept;
  // Whether `name` has an owner on the bus: 0 when it has, 1062 when not.
  std::uint32_t RequireOwner(const char* name) noexcept;

  sd_bus* bus() const noexcept { return bus_; }

 private:
  explicit DbusConnection(sd_bus* bus) noexcept : bus_(bus) {}
  sd_bus* bus_;
};

// Reads the message's arguments from its current position into a structure
// ('r'); false for a message deeper or longer than the limits of dbus_value.h.
bool ReadDbusArguments(sd_bus_message* message, DbusValue& arguments);

struct DbusSignal {
  std::string path;
  std::string interface;
  std::string member;
  DbusValue arguments;  // a structure of the signal's arguments
};

struct DbusMatch {
  std::string sender;     // a bus name, or empty for any
  std::string interface;  // empty for any
  std::string member;     // empty for any
};

// A thread with a connection of its own that receives the signals of its
// matches and hands each to the handler, in order, on that thread, with that
// connection for the calls the handler makes. A signal whose arguments do
// not decode is dropped.
class DbusListener {
 public:
  using Handler = std::function<void(const DbusSignal&, DbusConnection&)>;

  // 0 with `listener` running, or the error of the connection or a match.
  static std::uint32_t Start(const std::vector<DbusMatch>& matches, Handler handler,
                             std::unique_ptr<DbusListener>& listener) noexcept;
  // Stops the thread (never call it from the handler).
  ~DbusListener();
  DbusListener(const DbusListener&) = delete;
  DbusListener& operator=(const DbusListener&) = delete;

  // The listener's own thread (its handler runs there).
  std::thread::id thread_id() const noexcept { return thread_.get_id(); }

 private:
  DbusListener() = default;
  void Run() noexcept;
  static int OnMessage(sd_bus_message* message, void* self, sd_bus_error* error) noexcept;

  std::unique_ptr<DbusConnection> connection_;
  std::vector<sd_bus_slot*> slots_;
  Handler handler_;
  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace zun::platform
