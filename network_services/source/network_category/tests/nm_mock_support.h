// A system bus of the test's own with a NetworkManager stand-in on it: a
// dbus-daemon started with a configuration in a temporary directory, and
// python-dbusmock's "networkmanager" template owning NetworkManager's name.
// DBUS_SYSTEM_BUS_ADDRESS points at that bus while the object lives; both
// processes are stopped and the directory removed at its end.
#pragma once

#include <sys/types.h>

#include <string>

namespace zun::network_services::network_category::testing {

class NmMockBus {
 public:
  NmMockBus() = default;
  ~NmMockBus();
  NmMockBus(const NmMockBus&) = delete;
  NmMockBus& operator=(const NmMockBus&) = delete;

  // Starts the bus and the stand-in, waiting a bounded time for each; false
  // with `why_not` when a tool is missing or either does not come up.
  bool Start(std::string& why_not);

  // Runs Python code against the stand-in (bounded in time), with `bus`,
  // `nm` (the manager's mock interface), `mock(path)`, `settings` and the
  // interface names DEV, WIFI, AP, CONN in scope; what it prints goes to
  // `out` (the last line break dropped). False when the code failed.
  bool Run(const std::string& code, std::string* out = nullptr);

  // Stops both processes and removes the directory (Start may follow).
  void Stop() noexcept;

  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::string saved_address_;
  bool had_address_ = false;
  bool address_set_ = false;
  pid_t daemon_ = -1;
  pid_t mock_ = -1;
};

}  // namespace zun::network_services::network_category::testing
