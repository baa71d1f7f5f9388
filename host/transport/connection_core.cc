#include "host/transport/connection_core.h"

#include <utility>

#include "host/transport/transport_codes.h"
#include "zun/rtl/trace_formatter.h"

namespace zunhost::transport {

using zun::remoting::ByteVector;
using zun::remoting::kNoObject;
using zun::remoting::kServiceLocatorHandle;
using zun::remoting::ObjectHandle;

namespace {
// Handed to stubs in place of the data of an empty request.
constexpr std::uint8_t kNoBytes[1] = {0};
}  // namespace

ConnectionCore::ConnectionCore(SeqPacketSocket socket, const ConnectionOptions& options)
    : options_(options), channel_(std::move(socket), options.max_payload) {}

ConnectionCore::~ConnectionCore() {
  // Close ran (the Connection's destructor sees to it) and joined or
  // detached the readers; a joinable thread here would end the process.
  for (std::thread& reader : readers_)
    if (reader.joinable()) reader.detach();
}

zun::result_t ConnectionCore::Open(zun::IServiceLocator* local_root, Connection* shell) noexcept {
  {
    std::lock_guard guard(shell_lock_);
    shell_ = shell;
  }
  local_root->GetInterface(zun::ITracer::kIid, 0, tracer_.OutVoid());

  if (zun::result_t r = factories_.Open(local_root); zun::Failed(r)) return r;
  PSFactories::FactoryPtr factory;
  if (zun::result_t r = factories_.Get(zun::IServiceLocator::kIid, &factory); zun::Failed(r))
    return r;
  StubTable::StubPtr stub;
  if (zun::result_t r = factory->CreateStub(zun::IServiceLocator::kIid, local_root, stub.Out());
      zun::Failed(r))
    return r;
  if (!stub) return zun::results::kUnexpected;
  if (zun::result_t r = stubs_.AddLocator(stub); zun::Failed(r)) return r;

  try {
    pool_ = WorkerPool::Make(options_.max_workers);
    for (std::thread& reader : readers_)
      reader = std::thread([self = shared_from_this()] { self->ReadLoop(); });
  } catch (const std::bad_alloc&) {
    return zun::results::kOutOfMemory;
  } catch (...) {
    return codes::kNoWorker;
  }
  return zun::results::kOk;
}

void ConnectionCore::DetachShell() noexcept {
  std::lock_guard guard(shell_lock_);
  shell_ = nullptr;
}

ConnectionCore::ShellPtr ConnectionCore::AcquireShell() noexcept {
  std::lock_guard guard(shell_lock_);
  // A Connection whose count reached 0 is being destroyed: no new work.
  if (!shell_ || !shell_->TryAddRef()) return {};
  return ShellPtr::Adopt(shell_);
}

zun::result_t ConnectionCore::SendReceive(ObjectHandle handle, std::uint16_t method_id,
                                          std::uint32_t request_size, const std::uint8_t* request,
                                          ByteVector* reply) noexcept {
  if (handle == kNoObject || !reply || (request_size && !request))
    return zun::results::kInvalidArgument;
  if (request_size > options_.max_payload) return codes::kRequestTooLarge;

  PendingCalls::Ticket call;
  if (zun::result_t r = pending_.Add(reply, &call); zun::Failed(r)) return r;
  FrameHeader header;
  header.kind = FrameKind::kRequest;
  header.method_id = method_id;
  header.call_id = call.id;
  header.handle = handle;
  if (zun::result_t r = channel_.Send(header, request, request_size); zun::Failed(r)) {
    pending_.Remove(call);
    const zun::result_t down = down_.load();
    return zun::Failed(down) ? down : codes::kPeerGone;
  }
  // Read here when no one else reads: then no thread has to wake this one
  // with the reply.
  if (turn_.TryTake()) {
    // The reply may have been read before the turn was free.
    if (pending_.Ended(call))
      turn_.Give();
    else
      ReadForReply(call.id);
  }
  return pending_.Wait(call);
}

zun::result_t ConnectionCore::RegisterStub(zun::iid_t iid, zun::IObject* object,
                                           ObjectHandle* handle) noexcept {
  if (!handle) return zun::results::kInvalidArgument;
  *handle = kNoObject;
  if (!object) return zun::results::kInvalidArgument;
  if (zun::result_t down = down_.load(); zun::Failed(down)) return down;
  PSFactories::FactoryPtr factory;
  if (zun::result_t r = factories_.Get(iid, &factory); zun::Failed(r)) return r;
  StubTable::StubPtr stub;
  if (zun::result_t r = factory->CreateStub(iid, object, stub.Out()); zun::Failed(r)) return r;
  if (!stub) return zun::results::kUnexpected;
  // Refused once the connection is down: `stub` then goes here, unlocked.
  return stubs_.Add(stub, handle);
}

zun::result_t ConnectionCore::CreateProxy(ObjectHandle handle,
                                          zun::remoting::RemoteConnection* connection,
                                          zun::iid_t iid, void** out) noexcept {
  if (!out) return zun::results::kInvalidArgument;
  *out = nullptr;
  if (handle == kNoObject || !connection) return zun::results::kInvalidArgument;
  if (zun::result_t down = down_.load(); zun::Failed(down)) return down;
  bool was_new = false;
  const zun::result_t r = proxies_.Get(
      handle, iid,
      [&](void** made) noexcept {
        PSFactories::FactoryPtr factory;
        if (zun::result_t f = factories_.Get(iid, &factory); zun::Failed(f)) return f;
        return factory->CreateProxy(iid, connection, handle, made);
      },
      out, &was_new);
  // The handle came to this side and no proxy will ever give it up: tell
  // the peer now, or its stub would live as long as the connection.
  if (zun::Failed(r) && was_new) SendRelease(handle);
  return r;
}

zun::result_t ConnectionCore::ReleaseProxy(ObjectHandle handle) noexcept {
  switch (proxies_.OnZero(handle)) {
    case ProxyCache::Verdict::kKeep:
      return 1;
    case ProxyCache::Verdict::kDropped:
      SendRelease(handle);
      return 0;
    case ProxyCache::Verdict::kUnknown:
      break;
  }
  return 0;
}

void ConnectionCore::SendRelease(ObjectHandle handle) noexcept {
  if (handle == kServiceLocatorHandle || zun::Failed(down_.load())) return;
  FrameHeader header;
  header.kind = FrameKind::kRelease;
  header.handle = handle;
  // A failure means the connection is ending; its stubs go with it.
  channel_.Send(header, nullptr, 0);
}

void ConnectionCore::SendError(std::uint64_t call_id, zun::result_t code) noexcept {
  FrameHeader header;
  header.kind = FrameKind::kError;
  header.result = code;
  header.call_id = call_id;
  channel_.Send(header, nullptr, 0);
}

void ConnectionCore::ReadForReply(std::uint64_t call_id) noexcept {
  // The reader thread waiting for the socket is not woken by the frames
  // read here: the reply wakes this caller alone.
  channel_.MuteWaiters();
  const auto give_turn = [this] {
    channel_.UnmuteWaiters();
    turn_.Give();
  };
  for (;;) {
    Frame frame;
    FrameError error = FrameError::kNone;
    const FrameChannel::ReadStatus status = channel_.Read(&frame, &error);
    if (status != FrameChannel::ReadStatus::kFrame) {
      give_turn();
      EndStream(status, error);
      return;
    }
    const FrameKind kind = frame.header.kind;
    const std::uint64_t id = frame.header.call_id;
    const bool mine = (kind == FrameKind::kReply || kind == FrameKind::kError) && id == call_id;
    if (!Dispatch(frame)) {
      // The reply, when it comes, is read by whoever holds the turn then.
      give_turn();
      TraceStrayReply(id);
      return;
    }
    if (mine) {
      give_turn();
      return;
    }
  }
}

void ConnectionCore::ReadLoop() noexcept {
  for (;;) {
    if (!seat_.Take()) return;
    Frame frame;
    StubTable::StubPtr stub;
    ShellPtr shell;
    if (!ReadWithSeat(&frame, &stub, &shell)) return;
    Serve(std::move(stub), std::move(shell), frame);
  }
}

bool ConnectionCore::ReadWithSeat(Frame* frame, StubTable::StubPtr* stub,
                                  ShellPtr* shell) noexcept {
  for (;;) {
    if (seat_.ended()) break;
    channel_.WaitReadable();
    if (!turn_.TryTake()) {
      // A caller reads; this one waits for the socket again once it is done.
      turn_.WaitWhileTaken();
      continue;
    }
    FrameError error = FrameError::kNone;
    const FrameChannel::ReadStatus status = channel_.Read(frame, &error, false);
    if (status == FrameChannel::ReadStatus::kNothing) {
      turn_.Give();  // a caller took the frame first
      continue;
    }
    if (status != FrameChannel::ReadStatus::kFrame) {
      turn_.Give();
      EndStream(status, error);
      break;
    }
    if (frame->header.kind == FrameKind::kRequest) {
      *shell = AcquireShell();
      if (!*shell) {
        turn_.Give();  // the Connection is going: so is the stream
        continue;
      }
      // Looked up here, in arrival order: a release that follows a request
      // cannot overtake it.
      *stub = stubs_.Find(frame->header.handle);
      if (seat_.Pass()) {
        turn_.Give();
        return true;
      }
      PostRequest(std::move(*stub), std::move(*shell), *frame);
      turn_.Give();
      continue;
    }
    const std::uint64_t id = frame->header.call_id;
    const bool known = Dispatch(*frame);
    turn_.Give();
    if (!known) TraceStrayReply(id);
  }
  seat_.Leave();
  return false;
}

void ConnectionCore::EndStream(FrameChannel::ReadStatus status, FrameError error) noexcept {
  if (!seat_.End()) return;
  if (status == FrameChannel::ReadStatus::kViolation) {
    ZUN_TRACE_ERROR(tracer_.get()) << "transport\tpeer broke the framing ("
                                   << FrameErrorText(error) << "), connection dropped";
  } else if (!closing_) {
    ZUN_TRACE_INFO(tracer_.get()) << "transport\tpeer closed the connection";
  }
  // The peer of a dropped connection must see its end too.
  channel_.Shutdown();
  GoDown(closing_ ? codes::kClosed : codes::kPeerGone);
}

void ConnectionCore::TraceStrayReply(std::uint64_t call_id) noexcept {
  ZUN_TRACE_DETAIL(tracer_.get()) << "transport\treply for no waiting call, call id " << call_id;
}

bool ConnectionCore::Dispatch(Frame& frame) noexcept {
  const FrameHeader& header = frame.header;
  switch (header.kind) {
    case FrameKind::kReply:
    case FrameKind::kError:
      return pending_.Complete(header.call_id, header.result, std::move(frame.payload));
    case FrameKind::kRequest: {
      ShellPtr shell = AcquireShell();
      if (!shell) return true;  // the Connection is going: so is the stream
      // Looked up here, in arrival order: a release that follows a request
      // cannot overtake it.
      StubTable::StubPtr stub = stubs_.Find(header.handle);
      PostRequest(std::move(stub), std::move(shell), frame);
      return true;
    }
    case FrameKind::kRelease: {
      StubTable::StubPtr stub = stubs_.Remove(header.handle);
      if (!stub) return true;
      // The stub's last release runs the object's destructor, which may
      // call the peer: never on this thread, which holds the read turn.
      WorkerPool::Job job;
      try {
        job = [stub = std::move(stub)] {};
      } catch (...) {
        return true;  // released here after all
      }
      pool_->Post(job);
      return true;
    }
    case FrameKind::kContinuation:
      return true;  // never a decoded frame's kind
  }
  return true;
}

void ConnectionCore::PostRequest(StubTable::StubPtr stub, ShellPtr shell, Frame& frame) noexcept {
  const std::uint64_t call_id = frame.header.call_id;
  WorkerPool::Job job;
  try {
    job = [self = shared_from_this(), stub = std::move(stub), shell = std::move(shell),
           request = std::move(frame)]() mutable {
      self->Serve(std::move(stub), std::move(shell), request);
    };
  } catch (...) {
    SendError(call_id, zun::results::kOutOfMemory);
    return;
  }
  if (!pool_->Post(job)) {
    // No thread to run it on: the caller must not wait for ever.
    job = nullptr;
    SendError(call_id, codes::kNoWorker);
  }
}

void ConnectionCore::Serve(StubTable::StubPtr stub, ShellPtr shell,
                           const Frame& request) noexcept {
  const std::uint64_t call_id = request.header.call_id;
  if (!stub) {
    SendError(call_id, codes::kUnknownHandle);
    return;
  }
  ByteVector reply;
  zun::result_t r;
  try {
    r = stub->Invoke(request.header.method_id,
                     request.payload.empty() ? kNoBytes : request.payload.data(),
                     static_cast<std::uint32_t>(request.payload.size()), &reply, shell.get());
  } catch (...) {
    // Interface methods do not throw; a host's own stub that does is a
    // call not carried out.
    r = codes::kStubThrew;
  }
  stub = nullptr;
  shell = nullptr;
  if (zun::Failed(r)) {
    SendError(call_id, r);
    return;
  }
  if (reply.size() > options_.max_payload) {
    SendError(call_id, codes::kReplyTooLarge);
    return;
  }
  FrameHeader header;
  header.kind = FrameKind::kReply;
  header.result = r;
  header.call_id = call_id;
  channel_.Send(header, reply.data(), static_cast<std::uint32_t>(reply.size()));
}

void ConnectionCore::GoDown(zun::result_t code) noexcept {
  zun::result_t expected = 0;
  down_.compare_exchange_strong(expected, code);
  const zun::result_t down = down_.load();
  pending_.FailAll(down);
  // Released here, with no lock of the table held: a stub's object may
  // call back into this connection (and find it down).
  StubTable::Stubs stubs = stubs_.Close(down);
  stubs.clear();
}

void ConnectionCore::Close() noexcept {
  if (closing_.exchange(true)) return;
  // From here on new calls fail at once; the waiting ones fail when the
  // reader sees the end.
  zun::result_t up = 0;
  down_.compare_exchange_strong(up, codes::kClosed);
  channel_.Shutdown();
  // No reply is read after the shutdown, so every waiting call fails now:
  // a reader serving a request that waits in a call of its own must return
  // before it can be joined. Calls sent later fail at their send.
  pending_.FailAll(down_.load());
  const std::thread::id self = std::this_thread::get_id();
  for (std::thread& reader : readers_) {
    if (!reader.joinable()) continue;
    if (reader.get_id() == self)
      reader.detach();
    else
      reader.join();
  }
  if (pool_) pool_->Stop();
  GoDown(codes::kClosed);
  // A reader that closed the connection from a request it served leaves
  // when that returns.
  seat_.End();
  // A caller still reading gives the turn back at once (the socket is shut
  // down); nobody reads after this.
  turn_.Seal();
  channel_.Close();
  factories_.Clear(codes::kClosed);
  ZUN_TRACE_INFO(tracer_.get()) << "transport\tconnection closed";
  tracer_.reset();
}

}  // namespace zunhost::transport
