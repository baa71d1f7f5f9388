// The working part of a Connection: socket, tables, readers and workers.
//
// The threads hold the core, not the Connection, so a Connection may go
// (even from one of its own threads) while a thread still finishes: the
// thread then touches only the core it keeps alive.
//
// Reading: whoever holds the read turn (read_turn.h) takes frames off the
// socket. A caller takes it after sending its request and reads until its
// own reply is in, handing on what else comes, with the reader threads'
// wait for the socket muted, so that the reply wakes the caller alone;
// otherwise one of two reader threads holds the seat (reader_seat.h): it
// waits for the socket and reads. A reader that reads a request while the other reader waits for the
// seat passes the seat on and serves the request itself, so a short call
// costs no hand-off to a worker, and a long one still keeps nobody from
// reading; with the other reader busy the request goes to a worker.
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
#include "host/transport/read_turn.h"
#include "host/transport/reader_seat.h"
#include "host/transport/stub_table.h"
#include "host/transport/worker_pool.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/trace.h"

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

  // A reader thread: takes the seat, reads with it, serves what it kept.
  void ReadLoop() noexcept;
  // Waits for the socket and reads until a request is kept to be served on
  // this thread (true: `frame`, `stub`, `shell` are set and the seat is
  // passed on) or the stream ends (false: the seat is left).
  bool ReadWithSeat(Frame* frame, StubTable::StubPtr* stub, ShellPtr* shell) noexcept;
  // A caller holding the read turn: reads until the reply of `call_id` is
  // in or the stream ends, then gives the turn back. The reader threads'
  // wait for the socket is muted meanwhile.
  void ReadForReply(std::uint64_t call_id) noexcept;
  // Hands a frame on: replies to their callers, requests to a worker,
  // releases to the stub table. False for a reply no call waits for (the
  // reader traces it once its turn is given back).
  bool Dispatch(Frame& frame) noexcept;
  void PostRequest(StubTable::StubPtr stub, ShellPtr shell, Frame& frame) noexcept;
  // The end of the stream as the thread that read it saw it: traced once,
  // then the connection goes down. Never called with the read turn held,
  // as a tracer may close the connection.
  void EndStream(FrameChannel::ReadStatus status, FrameError error) noexcept;
  void TraceStrayReply(std::uint64_t call_id) noexcept;
  // Runs one request on a worker and sends its reply or error.
  // The stub and the Connection are let go before the reply is sent: a
  // caller that has its reply finds this side holding nothing for it.
  void Serve(StubTable::StubPtr stub, ShellPtr shell, const Frame& request) noexcept;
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
  ReadTurn turn_;
  ReaderSeat seat_;
  std::thread readers_[2];
  zun::InterfacePtr<zun::ITracer> tracer_;

  std::mutex shell_lock_;
  Connection* shell_ = nullptr;
  std::atomic<zun::result_t> down_{0};
  std::atomic<bool> closing_{false};
};

}  // namespace zunhost::transport
