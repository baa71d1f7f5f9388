/*
 * Answers questions about the machine's networks and tells registered sinks when they change. The
 * objects handed out by CoCreateInstance take their network data from NetworkManager over D-Bus as
 * copies, while overall connectivity comes from rtnetlink. Sinks are kept by one process-wide
 * Service, which starts a background thread source when the first sink of a kind arrives and lets
 * it go when the last one leaves. Changes reach the sinks through Deliver, which serialises calls
 * for a kind and makes them without holding the list's lock. Code that ends a thread therefore has
 * to do so outside that lock, and not from the thread itself.
 */
#include "platform/netlist/network_list.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dbus/dbus_connection.h"
#include "platform/debug_output/debug_output.h"
#include "platform/errors/win32_error.h"
#include "platform/netlist/com_object.h"
#include "platform/netlist/network_list_testing.h"
#include "platform/netlist/nm_readers.h"
#include "platform/netlist/rtnetlink.h"
#include "zun/rtl/utf8.h"

namespace zun::platform {

// Keeps the low 16 bits of the error under a fixed prefix: 1168 (0x490) becomes 0x80070490. Zero
// has to be handled first, or success would turn into a failure code.
HResult HResultFromWin32(std::uint32_t error) noexcept {
  if (error == 0) return kSOk;
  return static_cast<HResult>((error & 0xFFFF) | 0x80070000u);
}

// Neither call keeps a count or other state, so they do not have to be balanced.
HResult CoInitializeEx(void*, std::uint32_t) noexcept { return kSOk; }
void CoUninitialize() noexcept {}

int StringFromGUID2(const Guid& guid, char16_t* buffer, int size) noexcept {
  // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) plus the terminator. A smaller
  // buffer is left untouched and 0 is returned; otherwise the result is 39, which includes the
  // terminator.
  if (!buffer || size < 39) return 0;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  int at = 0;
  // Writes the highest digit first and keeps leading zeros: the value 0x1A with 4 digits gives
  // "001A".
  const auto hex = [&](std::uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) buffer[at++] = kDigits[(value >> (i * 4)) & 0xF];
  };
  buffer[at++] = u'{';
  hex(guid.data1, 8);
  buffer[at++] = u'-';
  hex(guid.data2, 4);
  buffer[at++] = u'-';
  hex(guid.data3, 4);
  buffer[at++] = u'-';
  hex(guid.data4[0], 2);
  hex(guid.data4[1], 2);
  buffer[at++] = u'-';
  for (int i = 2; i < 8; ++i) hex(guid.data4[i], 2);
  buffer[at++] = u'}';
  buffer[at++] = 0;
  return at;
}

namespace {

void LayerTrace(const std::string& line) noexcept { OutputDebugString(("netlist\t" + line).c_str()); }

struct NetworkRecord {
  Guid id{};
  std::string name;  // UTF-8
  std::uint32_t category = kNetworkCategoryPublic;
  std::vector<Guid> adapters;
};

// What the event listener keeps of an active connection.
struct ActiveRecord {
  Guid id{};
  std::string settings;
  std::string zone;
};

// The active connection at `path`, its settings and its devices' adapters.
bool ReadActive(DbusConnection& bus, const std::string& path, NmActiveConnection& active,
                NmConnectionSettings& settings, NetworkRecord& record) {
  // On false the output arguments may be partly filled, so callers pass fresh objects and drop
  // them after a failure.
  DbusValue properties;
  if (bus.GetAllProperties(kNmService, path, kNmActiveInterface, properties) != 0) return false;
  if (!ReadNmActiveConnection(properties, active) || !ParseUuid(active.uuid, record.id)) {
    LayerTrace("skipped active connection of unexpected shape: " + path);
    return false;
  }
  DbusValue reply;
  if (bus.Call(kNmService, active.connection.c_str(), kNmSettingsConnectionInterface, "GetSettings",
               {}, reply) != 0 ||
      reply.items.size() != 1 || !ReadNmConnectionSettings(reply.items[0], settings)) {
    LayerTrace("skipped connection settings of unexpected shape: " + active.connection);
    return false;
  }
  // The name in the settings takes precedence; the active connection's own id is used when that
  // one is empty.
  record.name = settings.id.empty() ? active.id : settings.id;
  record.category = CategoryOfZone(settings.zone);
  for (const std::string& device : active.devices) {
    std::uint8_t address[6];
    bool found = false;
    // The interfaces are tried in this order until one yields an address. A device without one
    // costs the network an adapter but does not make the read fail, so a record can have an empty
    // adapter list.
    for (const char* interface : {kNmWirelessInterface, kNmWiredInterface, kNmDeviceInterface}) {
      DbusValue device_properties;
      if (bus.GetAllProperties(kNmService, device, interface, device_properties) == 0 &&
          ReadNmHardwareAddress(device_properties, address)) {
        found = true;
        break;
      }
    }
    if (found) record.adapters.push_back(AdapterIdOf(address));
    else LayerTrace("skipped device without a hardware address: " + device);
  }
  return true;
}

// An empty result can mean no active connections or a failed read; callers cannot tell the two
// apart.
std::vector<std::string> ActivePaths(DbusConnection& bus) {
  DbusValue value;
  std::vector<std::string> paths;
  if (bus.GetProperty(kNmService, kNmPath, kNmInterface, "ActiveConnections", value) != 0)
    return paths;
  if (!value.AsPaths(paths)) LayerTrace("skipped active connection list of unexpected shape");
  return paths;
}

// The connected networks; none without the library or NetworkManager.
std::vector<NetworkRecord> ReadNetworks() {
  std::vector<NetworkRecord> networks;
  std::unique_ptr<DbusConnection> bus;
  // Opens a connection of its own per call and closes it on return. Failure to open gives an empty
  // list, not an error, and entries that cannot be read are left out.
  if (DbusConnection::OpenSystem(bus) != 0) return networks;
  for (const std::string& path : ActivePaths(*bus)) {
    NmActiveConnection active;
    NmConnectionSettings settings;
    NetworkRecord record;
    if (ReadActive(*bus, path, active, settings, record)) networks.push_back(std::move(record));
  }
  return networks;
}

// The values index sinks_ in Service, so they have to stay 0 and 1 as long as that array has two
// elements.
enum Kind { kConnectivitySinks = 0, kNetworkSinks = 1 };

// A connectivity monitor: its thread and the descriptor that stops it. The
// descriptor is the thread's own stop signal and stays open until the
// thread is joined, so that a stop never writes to a closed (or reused)
// descriptor and a monitor started later cannot keep an old one running.
struct Monitor {
  std::thread thread;
  int wake = -1;

  Monitor() = default;
  // The exchange leaves -1 in the source, so one Monitor alone owns the descriptor and closes it
  // once.
  Monitor(Monitor&& other) noexcept : thread(std::move(other.thread)), wake(std::exchange(other.wake, -1)) {}
  // Only into an empty monitor.
  Monitor& operator=(Monitor&& other) noexcept {
    thread = std::move(other.thread);
    wake = std::exchange(other.wake, -1);
    return *this;
  }
  // Joining does not signal the thread. A running monitor has to be stopped first, or this waits
  // until something else ends it.
  ~Monitor() { Join(); }
  bool joinable() const noexcept { return thread.joinable(); }
  // An eventfd takes writes of eight bytes, hence the 64-bit value. The thread ends some time
  // later, so a stop needs a Join after it.
  void Stop() noexcept {
    const std::uint64_t one = 1;
    if (wake >= 0) (void)!write(wake, &one, sizeof(one));
  }
  void Join() noexcept {
    if (thread.joinable()) thread.join();
    if (wake >= 0) close(wake);
    wake = -1;
  }
};

// The process's sinks and the threads that serve them.
class Service {
 public:
  // Created at first use and destroyed at exit, when its destructor ends the threads.
  static Service& Get() {
    static Service service;
    return service;
  }

  HResult Advise(Kind kind, IUnknown* sink, std::uint32_t* cookie) noexcept;
  HResult Unadvise(Kind kind, std::uint32_t cookie) noexcept;
  HResult GetConnectivity(std::uint32_t* connectivity) noexcept;

  // Calls every sink of `kind` (as I) outside the list's lock.
  template <class I, class Call>
  void Deliver(Kind kind, Call&& call) noexcept;

  std::size_t Advised(Kind kind) noexcept {
    std::lock_guard guard(lock_);
    return sinks_[kind].entries.size();
  }

  // Anything other than kSOk is returned by GetConnectivity in place of a real reading.
  std::atomic<HResult> connectivity_failure{kSOk};

  // The retired monitor was already told to stop in Unadvise, so it only needs joining. The
  // listeners are reset here because nm_lock_ and active_, which their handler uses, are declared
  // after them and would otherwise be destroyed first.
  ~Service() {
    monitor_.Stop();
    monitor_.Join();
    retired_monitor_.Join();
    nm_listener_.reset();
    retired_listener_.reset();
  }

 private:
  // Each entry pairs a cookie with a sink and owns one reference to it. The delivery mutex is held
  // for a whole round of calls, and delivering names the thread making them, so Unadvise can
  // recognise a call from inside a sink.
  struct Sinks {
    std::vector<std::pair<std::uint32_t, IUnknown*>> entries;
    std::mutex delivery;
    std::atomic<std::thread::id> delivering{};
  };

  std::uint32_t StartMonitor() noexcept;
  void RunMonitor(int socket_fd, int wake_fd, std::uint32_t last) noexcept;
  std::uint32_t StartNmListener() noexcept;
  void OnNmSignal(const DbusSignal& signal, DbusConnection& bus);
  void Reconcile(DbusConnection& bus);

  // Guards the sink lists, the next cookie and the current and retired threads of both kinds. It
  // may be held while nm_lock_ is taken, as StartNmListener does, so it must not be taken the
  // other way round.
  std::mutex lock_;
  Sinks sinks_[2];
  // Shared by both kinds and starting at 1, so the first cookie handed out is not 0.
  std::uint32_t next_cookie_ = 1;

  // Connectivity: the running monitor, and one let go from its own delivery.
  Monitor monitor_;
  Monitor retired_monitor_;

  // Networks: the listener and what it knows of the active connections.
  std::unique_ptr<DbusListener> nm_listener_;
  std::unique_ptr<DbusListener> retired_listener_;
  std::mutex nm_lock_;
  // Keyed by the D-Bus path of the active connection, and guarded by nm_lock_.
  std::map<std::string, ActiveRecord> active_;
};

template <class I, class Call>
void Service::Deliver(Kind kind, Call&& call) noexcept {
  Sinks& sinks = sinks_[kind];
  // Taken before lock_. Unadvise waits for this mutex only after it has let go of lock_; holding
  // both there in the opposite order could deadlock.
  std::lock_guard delivery(sinks.delivery);
  sinks.delivering.store(std::this_thread::get_id());
  std::vector<I*> snapshot;
  {
    // Copies the list and adds a reference per sink, so a sink removed during the calls stays
    // alive until its own call is over. With lock_ released again, a sink may call Unadvise from
    // within its callback.
    std::lock_guard guard(lock_);
    try {
      for (auto& [cookie, sink] : sinks.entries) {
        sink->AddRef();
        // Valid because Advise stored the pointer as obtained for the interface that belongs to
        // this kind.
        snapshot.push_back(static_cast<I*>(sink));
      }
    } catch (...) {
      for (I* sink : snapshot) sink->Release();
      snapshot.clear();
    }
  }
  for (I* sink : snapshot) {
    call(sink);
    sink->Release();
  }
  // Cleared before the delivery mutex is released, so the id does not outlast the round it belongs
  // to.
  sinks.delivering.store(std::thread::id{});
}

HResult Service::Advise(Kind kind, IUnknown* sink, std::uint32_t* cookie) noexcept {
  if (!sink || !cookie) return kEPointer;
  void* typed = nullptr;
  const Guid& iid = kind == kConnectivitySinks ? kIidINetworkListManagerEvents : kIidINetworkEvents;
  // The query both checks that the sink supports the right event interface and gives the reference
  // that the list will hold. The error paths below have to release it.
  if (sink->QueryInterface(iid, &typed) != kSOk || !typed) return kENoInterface;
  // The void pointer has to be cast to the exact interface that was asked for before it becomes an
  // IUnknown; a direct cast could give a wrong address.
  auto* held = static_cast<IUnknown*>(kind == kConnectivitySinks
                                          ? static_cast<IUnknown*>(static_cast<INetworkListManagerEvents*>(typed))
                                          : static_cast<IUnknown*>(static_cast<INetworkEvents*>(typed)));
  {
    Monitor monitor;
    std::unique_ptr<DbusListener> listener;
    {
      // The retired threads are moved out under the lock but ended after it is released, since a
      // last delivery on one of them may still need lock_.
      std::lock_guard guard(lock_);
      monitor = std::move(retired_monitor_);
      listener = std::move(retired_listener_);
    }
    monitor.Join();
  }
  // Held until the sink is in the list. A delivery from a thread started just below has to wait
  // for this lock to take its snapshot, so it does not miss the first sink.
  std::lock_guard guard(lock_);
  // The source starts before the sink is added, so a failed start leaves the list empty and a
  // later Advise tries again.
  if (sinks_[kind].entries.empty()) {
    const std::uint32_t r = kind == kConnectivitySinks ? StartMonitor() : StartNmListener();
    if (r != 0) {
      held->Release();
      return HResultFromWin32(r);
    }
  }
  try {
    sinks_[kind].entries.emplace_back(next_cookie_, held);
  } catch (...) {
    held->Release();
    return kEOutOfMemory;
  }
  *cookie = next_cookie_++;
  return kSOk;
}

HResult Service::Unadvise(Kind kind, std::uint32_t cookie) noexcept {
  IUnknown* sink = nullptr;
  Monitor old_monitor;
  std::unique_ptr<DbusListener> old_listener;
  {
    std::lock_guard guard(lock_);
    auto& entries = sinks_[kind].entries;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return entry.first == cookie; });
    // The search covers one kind, so a cookie given out for the other kind is not found either.
    if (found == entries.end()) return kConnectENoConnection;
    sink = found->second;
    entries.erase(found);
    // The last sink of the kind has gone. The thread is detached from the service under the lock,
    // so a concurrent Advise can start a new one, and is ended further down.
    if (entries.empty()) {
      if (kind == kConnectivitySinks) {
        monitor_.Stop();
        old_monitor = std::move(monitor_);
      } else {
        old_listener = std::move(nm_listener_);
      }
    }
  }
  // A delivery in progress on another thread ends before the sink goes.
  if (sinks_[kind].delivering.load() != std::this_thread::get_id()) {
    std::lock_guard wait(sinks_[kind].delivery);
  }
  // A thread cannot wait for itself: one let go from its own delivery is
  // joined by the next Advise or at exit. The others end here, outside the
  // lock their deliveries take.
  if (old_monitor.joinable()) {
    if (old_monitor.thread.get_id() == std::this_thread::get_id()) {
      std::lock_guard guard(lock_);
      retired_monitor_ = std::move(old_monitor);
    } else {
      old_monitor.Join();
    }
  }
  if (old_listener) {
    if (old_listener->thread_id() == std::this_thread::get_id()) {
      std::lock_guard guard(lock_);
      retired_listener_ = std::move(old_listener);
    } else {
      old_listener.reset();
    }
  }
  // Drops the list's reference outside the locks, since the last release may run the sink's own
  // destructor.
  sink->Release();
  return kSOk;
}

HResult Service::GetConnectivity(std::uint32_t* connectivity) noexcept {
  if (!connectivity) return kEPointer;
  // A set failure wins before anything is read, and *connectivity stays unchanged.
  if (const HResult failure = connectivity_failure.load(); failure != kSOk) return failure;
  NetlinkState state;
  // Takes a fresh reading per call and does not use the value the monitor last saw, so it works
  // without sinks.
  if (const std::uint32_t r = DumpNetlinkState(state); r != 0) return HResultFromWin32(r);
  if (state.skipped) LayerTrace("skipped rtnetlink messages of unexpected shape: " + std::to_string(state.skipped));
  *connectivity = ConnectivityOf(state);
  return kSOk;
}

// Called under lock_.
std::uint32_t Service::StartMonitor() noexcept {
  // Non-blocking, so that draining the queue in RunMonitor ends when it is empty.
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return Win32ErrorFromErrno(errno);
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                    RTMGRP_IPV6_ROUTE;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) < 0) {
    const std::uint32_t r = Win32ErrorFromErrno(errno);
    close(fd);
    return r;
  }
  // The value changes are measured against, taken after the subscription so
  // that no change falls between the two.
  NetlinkState state;
  // A failed dump counts as 0 here. If a later reading differs from 0, it is then delivered as a
  // change.
  const std::uint32_t last = DumpNetlinkState(state) == 0 ? ConnectivityOf(state) : 0;
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    const std::uint32_t r = Win32ErrorFromErrno(errno);
    close(fd);
    return r;
  }
  try {
    // The descriptors are captured by value, and the thread takes over closing fd. The object has
    // to outlive the thread, which the joins in the destructor ensure.
    monitor_.thread = std::thread([this, fd, wake, last] { RunMonitor(fd, wake, last); });
  } catch (...) {
    close(fd);
    close(wake);
    return kErrorNoSystemResources;
  }
  // Set only after the thread exists, so the failure path above closes the descriptor itself.
  // lock_ is held throughout, so a stop cannot come between the two steps.
  monitor_.wake = wake;
  return kErrorSuccess;
}

// Runs until its wake descriptor is written (the descriptor is closed by
// whoever joins the thread).
void Service::RunMonitor(int fd, int wake, std::uint32_t last) noexcept {
  std::vector<std::uint8_t> buffer(16384);
  for (;;) {
    // Waits without a time limit; the wake descriptor is what gets an idle monitor to end.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Checked ahead of the netlink socket, so a stop takes effect before another reading is made.
    if (fds[1].revents) break;
    // A batch: everything queued now (an overrun, ENOBUFS, only means the
    // dump below must be taken, which it is anyway).
    while (recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0 || errno == ENOBUFS) {
    }
    NetlinkState state;
    // The old value is kept after a failed reading, so the next event is compared with the last
    // known state.
    if (DumpNetlinkState(state) != 0) continue;
    if (state.skipped) LayerTrace("skipped rtnetlink messages of unexpected shape: " + std::to_string(state.skipped));
    const std::uint32_t value = ConnectivityOf(state);
    // Messages merely trigger a new reading; their content is not used. Several events that leave
    // the overall value as it was cause no call to the sinks.
    if (value == last) continue;
    last = value;
    Deliver<INetworkListManagerEvents>(kConnectivitySinks, [&](INetworkListManagerEvents* sink) {
      sink->ConnectivityChanged(value);
    });
  }
  // The thread closes its socket but leaves the wake descriptor open, as Stop may still write to
  // it.
  close(fd);
}

// Called under lock_.
std::uint32_t Service::StartNmListener() noexcept {
  // The first match names no interface, and OnNmSignal accepts PropertiesChanged in both forms it
  // may come in.
  std::vector<DbusMatch> matches = {{kNmService, "", "PropertiesChanged"},
                                    {kNmService, kNmSettingsConnectionInterface, "Updated"}};
  std::unique_ptr<DbusListener> listener;
  // The listener starts before the connections are read, so a change during the reading is still
  // signalled. Its handler then waits for nm_lock_ where it needs active_.
  if (const std::uint32_t r = DbusListener::Start(
          matches, [this](const DbusSignal& signal, DbusConnection& bus) { OnNmSignal(signal, bus); }, listener);
      r != 0)
    return r;
  {
    std::lock_guard guard(nm_lock_);
    active_.clear();
    try {
      std::unique_ptr<DbusConnection> bus;
      // If this second connection cannot be opened, the start still succeeds with an empty map.
      if (DbusConnection::OpenSystem(bus) == 0) {
        for (const std::string& path : ActivePaths(*bus)) {
          NmActiveConnection active;
          NmConnectionSettings settings;
          NetworkRecord record;
          if (ReadActive(*bus, path, active, settings, record))
            active_[path] = {record.id, active.connection, settings.zone};
        }
      }
    } catch (...) {
      return kErrorNotEnoughMemory;
    }
  }
  nm_listener_ = std::move(listener);
  return kErrorSuccess;
}

// On the listener's thread: the active connections that came and went.
void Service::Reconcile(DbusConnection& bus) {
  // Ids are collected under nm_lock_ and delivered after it is released. Deliver takes lock_, and
  // StartNmListener takes nm_lock_ while lock_ is held, so delivering inside would reverse that
  // order.
  std::vector<Guid> added, deleted;
  {
    std::lock_guard guard(nm_lock_);
    const std::vector<std::string> paths = ActivePaths(bus);
    for (auto it = active_.begin(); it != active_.end();) {
      if (std::find(paths.begin(), paths.end(), it->first) == paths.end()) {
        deleted.push_back(it->second.id);
        // erase returns the next element, which is why the iterator is advanced only in the other
        // branch.
        it = active_.erase(it);
      } else {
        ++it;
      }
    }
    for (const std::string& path : paths) {
      // Known paths are not read again. A path whose reading fails is not recorded, so the next
      // change of the list tries it once more.
      if (active_.count(path)) continue;
      NmActiveConnection active;
      NmConnectionSettings settings;
      NetworkRecord record;
      if (!ReadActive(bus, path, active, settings, record)) continue;
      active_[path] = {record.id, active.connection, settings.zone};
      added.push_back(record.id);
    }
  }
  // Connections are told apart by path, not by network id. If a network moves from one path to
  // another within a single change, sinks get its addition first and then its deletion.
  for (const Guid& id : added)
    Deliver<INetworkEvents>(kNetworkSinks, [&](INetworkEvents* sink) { sink->NetworkAdded(id); });
  for (const Guid& id : deleted)
    Deliver<INetworkEvents>(kNetworkSinks, [&](INetworkEvents* sink) { sink->NetworkDeleted(id); });
}

void Service::OnNmSignal(const DbusSignal& signal, DbusConnection& bus) {
  if (signal.member == "Updated") {
    std::vector<Guid> changed;
    {
      std::lock_guard guard(nm_lock_);
      for (auto& [path, record] : active_) {
        // The loop goes on after a match, since several active connections may use the same
        // settings.
        if (record.settings != signal.path) continue;
        DbusValue reply;
        NmConnectionSettings settings;
        if (bus.Call(kNmService, record.settings.c_str(), kNmSettingsConnectionInterface,
                     "GetSettings", {}, reply) != 0 ||
            reply.items.size() != 1 || !ReadNmConnectionSettings(reply.items[0], settings)) {
          LayerTrace("skipped connection settings of unexpected shape: " + record.settings);
          continue;
        }
        // Only a changed zone counts as a category change; other edits to the settings cause no
        // call. The new zone is stored at once, so a repeated signal with the same zone stays
        // silent.
        if (settings.zone == record.zone) continue;
        record.zone = settings.zone;
        changed.push_back(record.id);
      }
    }
    for (const Guid& id : changed)
      Deliver<INetworkEvents>(kNetworkSinks, [&](INetworkEvents* sink) {
        sink->NetworkPropertyChanged(id, kNetworkPropertyChangeCategoryValue);
      });
    return;
  }
  // PropertiesChanged: the standard one (interface, changed, invalidated) or
  // NetworkManager's own (changed) on the object's interface.
  const auto& args = signal.arguments.items;
  std::string interface;
  const DbusValue* changed = nullptr;
  // The two-argument form names the interface in its first argument, while in the one-argument
  // form it is the interface of the signal itself.
  if (args.size() >= 2 && args[0].type == 's' && args[1].type == 'a') {
    interface = args[0].text;
    changed = &args[1];
  } else if (args.size() == 1 && args[0].type == 'a') {
    interface = signal.interface;
    changed = &args[0];
  } else {
    LayerTrace("skipped PropertiesChanged of unexpected shape on " + signal.path);
    return;
  }
  if (signal.path == kNmPath && interface == kNmInterface) {
    // Other property changes of the manager object are ignored. The new list is read again over
    // the bus instead of being taken from the signal.
    if (changed->Member("ActiveConnections")) Reconcile(bus);
    return;
  }
  if (interface != kNmActiveInterface) return;
  std::uint32_t state = 0;
  const DbusValue* state_value = changed->Member("State");
  // A signal without a State, or with a state other than activated, ends here, so connections that
  // are being set up or taken down cause no connectivity call.
  if (!state_value || !state_value->AsU32(state) || state != kNmActiveStateActivated) return;
  NmActiveConnection active;
  NmConnectionSettings settings;
  NetworkRecord record;
  if (!ReadActive(bus, signal.path, active, settings, record)) return;
  // Builds a flag set from the address families present: a connection with IPv4 alone gives just
  // kConnectivityIpv4LocalNetwork, one with neither gives 0.
  const std::uint32_t connectivity = (active.ip4 ? kConnectivityIpv4LocalNetwork : 0) |
                                     (active.ip6 ? kConnectivityIpv6LocalNetwork : 0);
  Deliver<INetworkEvents>(kNetworkSinks, [&](INetworkEvents* sink) {
    sink->NetworkConnectivityChanged(record.id, connectivity);
  });
}

// ---- The objects handed out.

class ConnectionPoint final : public detail::ComObject<ConnectionPoint, IConnectionPoint> {
 public:
  // Holds nothing but the kind. Sinks live in the shared Service, so a cookie from one connection
  // point also works on another of the same kind, and sinks outlast the point.
  explicit ConnectionPoint(Kind kind) : kind_(kind) {}
  HResult Advise(IUnknown* sink, std::uint32_t* cookie) override {
    return Service::Get().Advise(kind_, sink, cookie);
  }
  HResult Unadvise(std::uint32_t cookie) override { return Service::Get().Unadvise(kind_, cookie); }

 private:
  const Kind kind_;
};

class Network final : public detail::ComObject<Network, INetwork> {
 public:
  // Works on a copy of the record, so the answers describe the network as it was read and do not
  // follow later changes.
  explicit Network(NetworkRecord record) : record_(std::move(record)) {}
  HResult GetName(std::u16string* name) override {
    if (!name) return kEPointer;
    std::u16string wide;
    // *name is assigned only after the conversion has worked. A stored name that cannot be
    // converted gives 0x8007000D.
    if (!Utf8ToUtf16(record_.name, wide)) return HResultFromWin32(13);
    *name = std::move(wide);
    return kSOk;
  }
  HResult GetNetworkId(Guid* id) override {
    if (!id) return kEPointer;
    *id = record_.id;
    return kSOk;
  }
  HResult GetCategory(std::uint32_t* category) override {
    if (!category) return kEPointer;
    *category = record_.category;
    return kSOk;
  }
  HResult GetNetworkConnections(IEnumNetworkConnections** connections) override;

 private:
  const NetworkRecord record_;
};

class NetworkConnection final : public detail::ComObject<NetworkConnection, INetworkConnection> {
 public:
  // Carries the whole network record along, so GetNetwork can build its object without going back
  // to D-Bus.
  NetworkConnection(Guid adapter, NetworkRecord network)
      : adapter_(adapter), network_(std::move(network)) {}
  HResult GetAdapterId(Guid* id) override {
    if (!id) return kEPointer;
    *id = adapter_;
    return kSOk;
  }
  HResult GetNetwork(INetwork** network) override {
    if (!network) return kEPointer;
    *network = new (std::nothrow) Network(network_);
    return *network ? kSOk : kEOutOfMemory;
  }

 private:
  const Guid adapter_;
  const NetworkRecord network_;
};

class EnumConnections final : public detail::ComObject<EnumConnections, IEnumNetworkConnections> {
 public:
  explicit EnumConnections(std::vector<NetworkRecord> networks) : networks_(std::move(networks)) {}
  HResult Next(std::uint32_t count, INetworkConnection** out, std::uint32_t* fetched) override {
    // One item per call is supported; a larger or zero count is an error.
    if (!out || count != 1) return kEInvalidArg;
    if (fetched) *fetched = 0;
    // Skips networks whose adapters are used up or that have none. With adapter counts 2, 0 and 1,
    // successive calls give both adapters of the first network, then the one of the third, then
    // kSFalse.
    while (network_ < networks_.size() && adapter_ >= networks_[network_].adapters.size()) {
      ++network_;
      adapter_ = 0;
    }
    // At the end *out is left as it was, so callers must go by the result or by fetched, which is
    // 0.
    if (network_ >= networks_.size()) return kSFalse;
    *out = new (std::nothrow)
        NetworkConnection(networks_[network_].adapters[adapter_++], networks_[network_]);
    if (!*out) return kEOutOfMemory;
    if (fetched) *fetched = 1;
    return kSOk;
  }

 private:
  const std::vector<NetworkRecord> networks_;
  std::size_t network_ = 0;
  std::size_t adapter_ = 0;
};

// Defined after EnumConnections because it creates one. The enumerator receives a copy of this
// single record.
HResult Network::GetNetworkConnections(IEnumNetworkConnections** connections) {
  if (!connections) return kEPointer;
  try {
    *connections = new EnumConnections({record_});
  } catch (...) {
    *connections = nullptr;
    return kEOutOfMemory;
  }
  return kSOk;
}

class EnumNetworks final : public detail::ComObject<EnumNetworks, IEnumNetworks> {
 public:
  explicit EnumNetworks(std::vector<NetworkRecord> networks) : networks_(std::move(networks)) {}
  HResult Next(std::uint32_t count, INetwork** out, std::uint32_t* fetched) override {
    if (!out || count != 1) return kEInvalidArg;
    if (fetched) *fetched = 0;
    // The position only moves forward, so going through the networks again takes a new enumerator.
    if (at_ >= networks_.size()) return kSFalse;
    *out = new (std::nothrow) Network(networks_[at_++]);
    if (!*out) return kEOutOfMemory;
    if (fetched) *fetched = 1;
    return kSOk;
  }

 private:
  const std::vector<NetworkRecord> networks_;
  std::size_t at_ = 0;
};

class Manager final
    : public detail::ComObject<Manager, INetworkListManager, IConnectionPointContainer> {
 public:
  HResult GetNetworks(std::uint32_t, IEnumNetworks** networks) override {
    if (!networks) return kEPointer;
    *networks = nullptr;
    // The reading happens once, here, and the enumerator walks that result. Without NetworkManager
    // it is empty and the call still succeeds.
    try {
      *networks = new EnumNetworks(ReadNetworks());
    } catch (...) {
      return kEOutOfMemory;
    }
    return kSOk;
  }
  HResult GetNetwork(Guid id, INetwork** network) override {
    if (!network) return kEPointer;
    *network = nullptr;
    try {
      // Reads the networks afresh and takes the first match, moving it out of the temporary list.
      // An id that is not among the connected networks gives 0x80070490.
      for (NetworkRecord& record : ReadNetworks()) {
        if (!IsEqualGuid(record.id, id)) continue;
        *network = new Network(std::move(record));
        return kSOk;
      }
    } catch (...) {
      return kEOutOfMemory;
    }
    return HResultFromWin32(1168);
  }
  HResult GetNetworkConnections(IEnumNetworkConnections** connections) override {
    if (!connections) return kEPointer;
    *connections = nullptr;
    try {
      *connections = new EnumConnections(ReadNetworks());
    } catch (...) {
      return kEOutOfMemory;
    }
    return kSOk;
  }
  HResult GetConnectivity(std::uint32_t* connectivity) override {
    return Service::Get().GetConnectivity(connectivity);
  }
  HResult FindConnectionPoint(const Guid& iid, IConnectionPoint** point) override {
    if (!point) return kEPointer;
    *point = nullptr;
    // Connectivity sinks need no D-Bus, since their monitor works on rtnetlink, so that kind is
    // given out without a check.
    Kind kind;
    if (IsEqualGuid(iid, kIidINetworkListManagerEvents)) {
      kind = kConnectivitySinks;
    } else if (IsEqualGuid(iid, kIidINetworkEvents)) {
      // Network events only where NetworkManager is there to send them.
      std::unique_ptr<DbusConnection> bus;
      if (DbusConnection::OpenSystem(bus) != 0 || bus->RequireOwner(kNmService) != 0)
        return kConnectENoConnection;
      kind = kNetworkSinks;
    } else {
      return kConnectENoConnection;
    }
    *point = new (std::nothrow) ConnectionPoint(kind);
    return *point ? kSOk : kEOutOfMemory;
  }
};

}  // namespace

HResult CoCreateInstance(const Guid& clsid, IUnknown* outer, std::uint32_t, const Guid& iid,
                         void** out) noexcept {
  if (!out) return kEPointer;
  *out = nullptr;
  // Creating the object as part of an outer one is refused with the same result as an unknown
  // class.
  if (outer || !IsEqualGuid(clsid, kClsidNetworkListManager)) return kClassENoClass;
  Manager* manager = new (std::nothrow) Manager();
  if (!manager) return kEOutOfMemory;
  // The new object starts with one reference and a successful query makes it two, so the Release
  // leaves the caller's. If the query fails, the Release brings the count to 0 and deletes the
  // object.
  const HResult r = manager->QueryInterface(iid, out);
  manager->Release();
  return r;
}

namespace testing {

// Stays in force for the whole process until kSOk is stored again.
void SetConnectivityQueryFailure(HResult failure) noexcept {
  Service::Get().connectivity_failure.store(failure);
}

// Calls the sinks on the caller's thread and returns when they have finished. The monitor's last
// value is not changed, so its next real reading is compared as if this call had not happened.
void DeliverConnectivityChange(std::uint32_t connectivity) noexcept {
  Service::Get().Deliver<INetworkListManagerEvents>(
      kConnectivitySinks,
      [&](INetworkListManagerEvents* sink) { sink->ConnectivityChanged(connectivity); });
}

std::size_t AdvisedConnectivitySinks() noexcept { return Service::Get().Advised(kConnectivitySinks); }

}  // namespace testing
}  // namespace zun::platform
