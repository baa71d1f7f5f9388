#include "platform/dbus/dbus_connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "platform/dbus/sd_bus_binding.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

// The D-Bus error names that mean "nobody serves that".
bool IsNoOwner(const sd_bus_error& error) noexcept {
  if (!error.name) return false;
  return std::strcmp(error.name, "org.freedesktop.DBus.Error.ServiceUnknown") == 0 ||
         std::strcmp(error.name, "org.freedesktop.DBus.Error.NameHasNoOwner") == 0;
}

std::uint32_t ErrorOf(int r, const sd_bus_error& error) noexcept {
  if (IsNoOwner(error)) return kErrorServiceNotActive;
  if (r == -ETIMEDOUT) return kErrorTimeout;
  if (error.name) return kErrorInvalidFunction;  // the peer answered with an error
  return Win32ErrorFromErrno(r < 0 ? -r : EIO);
}

template <class T>
bool ReadNumber(sd_bus_message* message, char type, DbusValue& out) noexcept {
  T value{};
  if (SdBus().sd_bus_message_read_basic(message, type, &value) <= 0) return false;
  if constexpr (std::is_same_v<T, double>) {
    out.real = value;
  } else if constexpr (std::is_signed_v<T>) {
    out.number = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  } else {
    out.number = value;
  }
  return true;
}

bool ReadValue(sd_bus_message* message, DbusValue& out, int depth, std::size_t& budget);

// The rest of the current container, one value after the other.
bool ReadItems(sd_bus_message* message, DbusValue& out, int depth, std::size_t& budget) {
  for (;;) {
    const int r = SdBus().sd_bus_message_peek_type(message, nullptr, nullptr);
    if (r < 0) return false;
    if (r == 0) return true;
    if (budget == 0) return false;
    --budget;
    out.items.emplace_back();
    if (!ReadValue(message, out.items.back(), depth + 1, budget)) return false;
  }
}

bool ReadValue(sd_bus_message* message, DbusValue& out, int depth, std::size_t& budget) {
  if (depth > kDbusMaxDepth) return false;
  char type = 0;
  const char* contents = nullptr;
  if (SdBus().sd_bus_message_peek_type(message, &type, &contents) <= 0) return false;
  out.type = type;
  switch (type) {
    case 'y': return ReadNumber<std::uint8_t>(message, type, out);
    case 'b': return ReadNumber<int>(message, type, out) && ((out.number = out.number != 0), true);
    case 'n': return ReadNumber<std::int16_t>(message, type, out);
    case 'q': return ReadNumber<std::uint16_t>(message, type, out);
    case 'i': return ReadNumber<std::int32_t>(message, type, out);
    case 'u': return ReadNumber<std::uint32_t>(message, type, out);
    case 'x': return ReadNumber<std::int64_t>(message, type, out);
    case 't': return ReadNumber<std::uint64_t>(message, type, out);
    case 'd': return ReadNumber<double>(message, type, out);
    case 'h': return ReadNumber<int>(message, type, out);  // the number only; never used
    case 's':
    case 'o':
    case 'g': {
      const char* text = nullptr;
      if (SdBus().sd_bus_message_read_basic(message, type, &text) <= 0 || !text) return false;
      out.text = text;
      return true;
    }
    case 'a':
    case 'r':
    case 'e':
    case 'v': {
      if (!contents) return false;
      if (SdBus().sd_bus_message_enter_container(message, type, contents) <= 0) return false;
      bool ok;
      if (type == 'a' && contents[0] == 'y' && contents[1] == 0) {
        out.element = 'y';
        ok = true;
        for (;;) {
          const int r = SdBus().sd_bus_message_peek_type(message, nullptr, nullptr);
          if (r <= 0) {
            ok = r == 0;
            break;
          }
          std::uint8_t byte = 0;
          if (budget == 0 || SdBus().sd_bus_message_read_basic(message, 'y', &byte) <= 0) {
            ok = false;
            break;
          }
          --budget;
          out.text.push_back(static_cast<char>(byte));
        }
      } else {
        if (type == 'a') out.element = contents[0];
        ok = ReadItems(message, out, depth, budget);
      }
      return SdBus().sd_bus_message_exit_container(message) > 0 && ok;
    }
    default:
      return false;
  }
}

}  // namespace

bool ReadDbusArguments(sd_bus_message* message, DbusValue& arguments) {
  arguments = DbusValue{};
  arguments.type = 'r';
  std::size_t budget = kDbusMaxElements;
  return ReadItems(message, arguments, 0, budget);
}

std::uint32_t DbusConnection::OpenSystem(std::unique_ptr<DbusConnection>& connection) noexcept {
  connection.reset();
  if (!LoadSdBus()) return kErrorNotSupported;
  sd_bus* bus = nullptr;
  const int r = SdBus().sd_bus_open_system(&bus);
  if (r < 0 || !bus) return Win32ErrorFromErrno(r < 0 ? -r : EIO);
  connection.reset(new (std::nothrow) DbusConnection(bus));
  if (!connection) {
    SdBus().sd_bus_flush_close_unref(bus);
    return kErrorNotEnoughMemory;
  }
  return kErrorSuccess;
}

DbusConnection::~DbusConnection() {
  if (bus_) SdBus().sd_bus_flush_close_unref(bus_);
}

std::uint32_t DbusConnection::Call(const char* destination, const char* path,
                                   const char* interface, const char* member,
                                   const std::vector<std::string>& arguments,
                                   DbusValue& reply) noexcept {
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* message = nullptr;
  int r;
  switch (arguments.size()) {
    case 0:
      r = SdBus().sd_bus_call_method(bus_, destination, path, interface, member, &error, &message,
                                     "");
      break;
    case 1:
      r = SdBus().sd_bus_call_method(bus_, destination, path, interface, member, &error, &message,
                                     "s", arguments[0].c_str());
      break;
    case 2:
      r = SdBus().sd_bus_call_method(bus_, destination, path, interface, member, &error, &message,
                                     "ss", arguments[0].c_str(), arguments[1].c_str());
      break;
    default:
      return kErrorInvalidParameter;
  }
  std::uint32_t result = kErrorSuccess;
  if (r < 0) {
    result = ErrorOf(r, error);
  } else {
    try {
      if (!ReadDbusArguments(message, reply)) result = kErrorInvalidData;
    } catch (...) {
      result = kErrorNotEnoughMemory;
    }
  }
  SdBus().sd_bus_error_free(&error);
  if (message) SdBus().sd_bus_message_unref(message);
  return result;
}

std::uint32_t DbusConnection::GetProperty(const char* destination, const std::string& path,
                                          const char* interface, const char* name,
                                          DbusValue& value) noexcept {
  DbusValue reply;
  const std::uint32_t r = Call(destination, path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                               {interface, name}, reply);
  if (r != kErrorSuccess) return r;
  if (reply.items.size() != 1 || reply.items[0].type != 'v') return kErrorInvalidData;
  try {
    value = reply.items[0].Unwrapped();
  } catch (...) {
    return kErrorNotEnoughMemory;
  }
  return kErrorSuccess;
}

std::uint32_t DbusConnection::GetAllProperties(const char* destination, const std::string& path,
                                               const char* interface,
                                               DbusValue& properties) noexcept {
  DbusValue reply;
  const std::uint32_t r = Call(destination, path.c_str(), "org.freedesktop.DBus.Properties",
                               "GetAll", {interface}, reply);
  if (r != kErrorSuccess) return r;
  if (reply.items.size() != 1 || reply.items[0].type != 'a' || reply.items[0].element != '{')
    return kErrorInvalidData;
  properties = std::move(reply.items[0]);
  return kErrorSuccess;
}

std::uint32_t DbusConnection::RequireOwner(const char* name) noexcept {
  DbusValue reply;
  const std::uint32_t r = Call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", {name}, reply);
  if (r != kErrorSuccess) return r;
  bool has = false;
  if (reply.items.size() != 1 || !reply.items[0].AsBool(has)) return kErrorInvalidData;
  return has ? kErrorSuccess : kErrorServiceNotActive;
}

std::uint32_t DbusListener::Start(const std::vector<DbusMatch>& matches, Handler handler,
                                  std::unique_ptr<DbusListener>& listener) noexcept {
  listener.reset();
  std::unique_ptr<DbusListener> made(new (std::nothrow) DbusListener());
  if (!made) return kErrorNotEnoughMemory;
  if (const std::uint32_t r = DbusConnection::OpenSystem(made->connection_); r != kErrorSuccess)
    return r;
  made->handler_ = std::move(handler);
  for (const DbusMatch& match : matches) {
    sd_bus_slot* slot = nullptr;
    const auto text = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    const int r = SdBus().sd_bus_match_signal(made->connection_->bus(), &slot, text(match.sender),
                                              nullptr, text(match.interface), text(match.member),
                                              &DbusListener::OnMessage, made.get());
    if (r < 0) return Win32ErrorFromErrno(-r);
    made->slots_.push_back(slot);
  }
  made->wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (made->wake_fd_ < 0) return Win32ErrorFromErrno(errno);
  try {
    made->thread_ = std::thread([raw = made.get()] { raw->Run(); });
  } catch (...) {
    return kErrorNoSystemResources;
  }
  listener = std::move(made);
  return kErrorSuccess;
}

DbusListener::~DbusListener() {
  stop_.store(true);
  if (wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof(one));
  }
  if (thread_.joinable()) thread_.join();
  for (sd_bus_slot* slot : slots_) SdBus().sd_bus_slot_unref(slot);
  connection_.reset();
  if (wake_fd_ >= 0) close(wake_fd_);
}

int DbusListener::OnMessage(sd_bus_message* message, void* self, sd_bus_error*) noexcept {
  auto* listener = static_cast<DbusListener*>(self);
  try {
    DbusSignal signal;
    const char* path = SdBus().sd_bus_message_get_path(message);
    const char* interface = SdBus().sd_bus_message_get_interface(message);
    const char* member = SdBus().sd_bus_message_get_member(message);
    signal.path = path ? path : "";
    signal.interface = interface ? interface : "";
    signal.member = member ? member : "";
    if (!ReadDbusArguments(message, signal.arguments)) return 0;
    listener->handler_(signal, *listener->connection_);
  } catch (...) {
    // A signal that cannot be held is dropped like one that does not decode.
  }
  return 0;
}

void DbusListener::Run() noexcept {
  sd_bus* bus = connection_->bus();
  while (!stop_.load()) {
    const int r = SdBus().sd_bus_process(bus, nullptr);
    if (r < 0) break;  // the bus went away
    if (r > 0) continue;
    pollfd fds[2] = {{SdBus().sd_bus_get_fd(bus), static_cast<short>(SdBus().sd_bus_get_events(bus)), 0},
                     {wake_fd_, POLLIN, 0}};
    if (fds[0].fd < 0) break;
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
  }
}

}  // namespace zun::platform
