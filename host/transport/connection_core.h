// The working part of a Connection: socket, tables, reader and workers.
//
// The threads hold the core, not the Connection, so a Connection may go
// (even from one of its own threads) while a thread still finishes: the
// thread then touches only the core it keeps alive.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "host/transport/connection.h"
#include "host/transport/frame_channel.h"
#include "host/transport/pending_calls.h"
#include "host/transport/proxy_cache.h"
#include "host/transport/ps_factories.h"
#include "host/transport/stub_table.h"
#include "host/transport/worker_pool.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/system/trace.h"

namespace zunhost::transport {

class ConnectionCore : public std::enable_shared_from_this<ConnectionCore> {
 public:
  ConnectionCore(SeqPacketSocket socket, const ConnectionOptions& options);
  ConnectionCore(const ConnectionCore&) = delete;
  ConnectionCore& operator=(const ConnectionCore&) = delete;
  ~ConnectionCore();

  // Registers the locator stub and starts the reader. `shell` is the
  // Connection the core serves (passed to stubs and factories).
  zun::result_t Open(zun::IServiceLocator* local_root, Connection* shell) noexcept;
  // The Connection is going: requests that arrive later are dropped.
  void DetachShell() noexcept;

  zun::result_t SendReceive(zun::remoting::ObjectHandle handle, std::uint16_t method_id,
                            std::uint32_t request_size, const std::uint8_t* request,
                            zun::remoting::ByteVector* reply) noexcept;
  zun::result_t RegisterStub(zun::iid_t iid, zun::IObject* object,
                             zun::remoting::ObjectHandle* handle) noexcept;
  zun::result_t CreateProxy(zun::remoting::ObjectHandle handle,
                            zun::remoting::RemoteConnection* connection, zun::iid_t iid,
                            void** out) noexcept;
  zun::result_t ReleaseProxy(zun::remoting::ObjectHandle handle) noexcept;
  void Close() noexcept;

  zun::result_t status() const noexcept { return down_.load(); }
  std::size_t stub_count() const noexcept { return stubs_.size(); }
  std::size_t proxy_count() const noexcept { return proxies_.size(); }
  std::size_t worker_count() const noexcept { return pool_ ? pool_->thread_count() : 0; }

 private:
  using ShellPtr = zun::InterfacePtr<zun::remoting::RemoteConnection>;

  void ReadLoop() noexcept;
  void Dispatch(Frame& frame) noexcept;
  // Runs one request on a worker and sends its reply or error.
  void Serve(const StubTable::StubPtr& stub, const ShellPtr& shell, const Frame& request) noexcept;
  void SendError(std::uint64_t call_id, zun::result_t code) noexcept;
  void SendRelease(zun::remoting::ObjectHandle handle) noexcept;
  // A reference on the Connection while it is not yet going.
  ShellPtr AcquireShell() noexcept;
  // The connection is down with `code` (the first code wins): fails the
  // waiting calls and releases every stub.
  void GoDown(zun::result_t code) noexcept;

  const ConnectionOptions options_;
  FrameChannel channel_;
  PendingCalls pending_;
  StubTable stubs_;
  ProxyCache proxies_;
  PSFactories factories_;
  std::shared_ptr<WorkerPool> pool_;
  std::thread reader_;
  zun::InterfacePtr<zun::ITracer> tracer_;

  std::mutex shell_lock_;
  Connection* shell_ = nullptr;
  std::atomic<zun::result_t> down_{0};
  std::atomic<bool> closing_{false};
};

}  // namespace zunhost::transport
