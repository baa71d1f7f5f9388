// The host's remoting transport against gRPC over a Unix socket, side by
// side: a null call, a call carrying 1,000 16-byte ids (the reply is their
// byte count), and null calls from 8 threads at once. Both servers run in
// this process on threads of their own, each over its own socket.
//
// The same three through the module's generated IScheduler proxy and stub
// (BM_Scheduler_*): two roots with the module's proxy/stub table, the client
// reaching the server's scheduler through the remote service locator. The
// scheduler is a stand-in that answers at once (StartScheduling is the null
// call; GetReceiverIds answers 1,000 ids, so they travel in the reply), so
// the figures are the remoting's own: marshalling, the binary serializer,
// the transport.
//
// The floor under both (BM_SeqPacket_PingPong): a bare two-thread ping-pong
// of one small message each way over a SOCK_SEQPACKET socket pair, with no
// framing, tables or threads of the transport's: what any call between two
// threads over this socket costs at least.
//
// Latency runs report the median and the 99th percentile of single calls
// (p50_us, p99_us); the 8-thread runs report calls per second
// (items_per_second).
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/remote/proxy_stub_table.h"
#include "host/remote/side.h"
#include "host/transport/connection.h"
#include "host/transport/tests/transport_test_support.h"
#include "remoting/source/factories/module_ps_factory_table.h"
#include "remoting_bench.grpc.pb.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/source/system/root/root_service_locator.h"
#include "zun/source/system/root/tests/root_test_support.h"
#include "zun/system/root_locator.h"
#include "zun/system/scheduler.h"

namespace {

using namespace zunhost::transport;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kIds = 1000;
constexpr std::size_t kIdSize = 16;

std::string IdBytes() {
  std::string ids(kIds * kIdSize, '\0');
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<char>(i * 37 + i / 16);
  return ids;
}

// Times every call on its own, for the percentiles.
template <class Call>
void Latency(benchmark::State& state, Call&& call) {
  std::vector<double> samples;
  samples.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = Clock::now();
    call();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(samples.begin(), samples.end());
  state.counters["p50_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// Two connected sides over a socket pair; the client side calls the test
// object of the server side through the test stub.
struct ZunRig {
  ZunRig() {
    pair = new testing::ConnectedPair();
    if (!pair->a || !pair->b) std::abort();
    if (zun::Failed(testing::RemoteGetInterface(pair->a, testing::ITestObject::kIid, &handle)))
      std::abort();
  }
  void Call(std::uint16_t method, const std::string& request) {
    zun::remoting::ByteVector reply;
    if (pair->a->SendReceive(handle, method, static_cast<std::uint32_t>(request.size()),
                             reinterpret_cast<const std::uint8_t*>(request.data()),
                             &reply) != zun::results::kOk)
      std::abort();
    benchmark::DoNotOptimize(reply.data());
  }
  testing::ConnectedPair* pair;
  zun::remoting::ObjectHandle handle = 0;
};

// Lives until the process ends: its threads serve every benchmark.
ZunRig& Zun() {
  static ZunRig* rig = new ZunRig();
  return *rig;
}

// A scheduler that answers at once; its receiver ids are made once.
class InstantScheduler final : public zun::HeapObject<InstantScheduler, zun::IScheduler> {
 public:
  InstantScheduler() {
    ids_.resize(kIds);
    for (std::size_t i = 0; i < kIds; ++i)
      for (std::size_t b = 0; b < kIdSize; ++b)
        ids_[i].bytes[b] = static_cast<std::uint8_t>(i * 37 + b);
  }
  zun::result_t AttachReceiver(const zun::ReceiverId&, zun::IScheduleReceiver*) noexcept override {
    return zun::results::kOk;
  }
  zun::result_t DetachReceiver(const zun::ReceiverId&) noexcept override {
    return zun::results::kOk;
  }
  zun::result_t GetReceiverIds(std::vector<zun::ReceiverId>* ids) noexcept override {
    ids->insert(ids->end(), ids_.begin(), ids_.end());
    return zun::results::kOk;
  }
  zun::result_t GetReceiver(const zun::ReceiverId&, zun::IScheduleReceiver**) noexcept override {
    return zun::results::kNotFound;
  }
  zun::result_t SetSchedule(const zun::ReceiverId&, std::uint32_t,
                            const zun::AnyObject&) noexcept override {
    return zun::results::kOk;
  }
  zun::result_t RemoveSchedule(const zun::ReceiverId&, std::uint32_t) noexcept override {
    return zun::results::kOk;
  }
  zun::result_t GetSchedule(const zun::ReceiverId&, std::uint32_t,
                            zun::AnyObjectPtr*) noexcept override {
    return zun::results::kNotFound;
  }
  zun::result_t GetSchedules(const zun::ReceiverId&,
                             std::vector<zun::ScheduleDescriptor>*) noexcept override {
    return zun::results::kOk;
  }
  zun::result_t StartScheduling() noexcept override { return zun::results::kOk; }
  zun::result_t StopScheduling() noexcept override { return zun::results::kOk; }
  zun::result_t PumpScheduleEvents() noexcept override { return zun::results::kOk; }

 private:
  std::vector<zun::ReceiverId> ids_;
};

// Offers the stand-in scheduler through the server's root.
class SchedulerLocator final : public zun::HeapObject<SchedulerLocator, zun::IServiceLocator> {
 public:
  zun::result_t GetInterface(zun::iid_t iid, std::uint32_t, void** out) noexcept override {
    if (iid != zun::IScheduler::kIid) return *out = nullptr, zun::results::kNoInterface;
    return scheduler_->QueryInterface(iid, out);
  }

 private:
  const zun::InterfacePtr<InstantScheduler> scheduler_ =
      zun::InterfacePtr<InstantScheduler>::Adopt(new InstantScheduler());
};

// One side: a root with the module's proxy/stub table and a connection.
struct SchedulerSide {
  explicit SchedulerSide(SeqPacketSocket socket, zun::IServiceLocator* offered = nullptr) {
    void* out = nullptr;
    if (zun::Failed(zun::services::RootServiceLocator::Create(
            nullptr, zun::services::testing_root::kGetters, zun::IServiceLocator::kIid, &out)))
      std::abort();
    root = zun::InterfacePtr<zun::IServiceLocator>::Adopt(static_cast<zun::IServiceLocator*>(out));
    zun::IObjectFactory* table = nullptr;
    zun::remoting::GetPSFactoryTableFactory(nullptr, zun::class_ids::kPSFactoryRegistry, &table);
    if (zun::Failed(zunhost::remote::RegisterProxyStubTable(root.get(), table, &registration)))
      std::abort();
    if (offered) {
      zun::InterfacePtr<zun::IRootLocatorInternal> internal;
      if (zun::Failed(root->QueryInterface(zun::IRootLocatorInternal::kIid, internal.OutVoid())) ||
          zun::Failed(internal->AddLocator(offered)))
        std::abort();
    }
    if (zun::Failed(zunhost::remote::StartSide(root.get(), std::move(socket), &connection)))
      std::abort();
  }
  zun::InterfacePtr<zun::IServiceLocator> root;
  zunhost::remote::ProxyStubRegistration registration;
  Connection* connection = nullptr;
};

// The client's proxy of the server's scheduler, made through the remote
// service locator.
struct SchedulerRig {
  SchedulerRig() {
    SeqPacketSocket mine, theirs;
    if (zun::Failed(SeqPacketSocket::Pair(&mine, &theirs))) std::abort();
    auto offered = zun::InterfacePtr<SchedulerLocator>::Adopt(new SchedulerLocator());
    server = new SchedulerSide(std::move(theirs), offered.get());
    client = new SchedulerSide(std::move(mine));
    if (zun::Failed(zunhost::remote::GetRemoteService(client->connection, &scheduler)))
      std::abort();
  }
  SchedulerSide* server;
  SchedulerSide* client;
  zun::IScheduler* scheduler = nullptr;
};

// Lives until the process ends, as the other rigs.
SchedulerRig& Scheduler() {
  static SchedulerRig* rig = new SchedulerRig();
  return *rig;
}

class RemotingService final : public zunbench::remoting::Remoting::Service {
  grpc::Status Null(grpc::ServerContext*, const zunbench::remoting::Empty*,
                    zunbench::remoting::Empty*) override {
    return grpc::Status::OK;
  }
  grpc::Status Measure(grpc::ServerContext*, const zunbench::remoting::Ids* ids,
                       zunbench::remoting::Count* count) override {
    count->set_count(static_cast<std::uint32_t>(ids->ids().size()));
    return grpc::Status::OK;
  }
};

// The socket's directory, removed when the process ends.
std::string& GrpcDirectory() {
  static std::string directory;
  return directory;
}

struct GrpcRig {
  GrpcRig() {
    char pattern[] = "/tmp/zun-remoting-bench-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    GrpcDirectory() = pattern;
    std::atexit([] { std::filesystem::remove_all(GrpcDirectory()); });
    const std::string address = std::string("unix:") + pattern + "/grpc.sock";
    grpc::ServerBuilder builder;
    builder.AddListeningPort(address, grpc::InsecureServerCredentials());
    builder.RegisterService(&service);
    server = builder.BuildAndStart();
    if (!server) std::abort();
    stub = zunbench::remoting::Remoting::NewStub(
        grpc::CreateChannel(address, grpc::InsecureChannelCredentials()));
  }
  RemotingService service;
  std::unique_ptr<grpc::Server> server;
  std::unique_ptr<zunbench::remoting::Remoting::Stub> stub;
};

GrpcRig& Grpc() {
  static GrpcRig* rig = new GrpcRig();
  return *rig;
}

// A thread that answers each message on its end of the pair with one of the
// same size, until the pair is closed.
struct PingPongRig {
  PingPongRig() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    mine = fds[0];
    echo = std::thread([fd = fds[1]] {
      char buffer[64];
      for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0 || ::send(fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got)
          break;
      }
      ::close(fd);
    });
    echo.detach();
  }
  int mine = -1;
  std::thread echo;
};

PingPongRig& PingPong() {
  static PingPongRig* rig = new PingPongRig();
  return *rig;
}

// The size of a transport frame header, so that the floor carries as many
// bytes as a null call does.
constexpr std::size_t kPingSize = 32;

void BM_SeqPacket_PingPong(benchmark::State& state) {
  const int fd = PingPong().mine;
  char ping[kPingSize] = {1}, pong[64];
  Latency(state, [&] {
    if (::send(fd, ping, sizeof ping, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof ping) ||
        ::recv(fd, pong, sizeof pong, 0) != static_cast<ssize_t>(sizeof ping))
      std::abort();
  });
}

void BM_Zun_NullCall(benchmark::State& state) {
  ZunRig& zun = Zun();
  const std::string none;
  Latency(state, [&] { zun.Call(testing::methods::kEcho, none); });
}

void BM_Grpc_NullCall(benchmark::State& state) {
  GrpcRig& rig = Grpc();
  const zunbench::remoting::Empty request;
  Latency(state, [&] {
    grpc::ClientContext context;
    zunbench::remoting::Empty reply;
    if (!rig.stub->Null(&context, request, &reply).ok()) std::abort();
  });
}

void BM_Zun_1000Ids(benchmark::State& state) {
  ZunRig& zun = Zun();
  const std::string ids = IdBytes();
  Latency(state, [&] { zun.Call(testing::methods::kMeasure, ids); });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ids.size()));
}

void BM_Grpc_1000Ids(benchmark::State& state) {
  GrpcRig& rig = Grpc();
  zunbench::remoting::Ids request;
  request.set_ids(IdBytes());
  Latency(state, [&] {
    grpc::ClientContext context;
    zunbench::remoting::Count reply;
    if (!rig.stub->Measure(&context, request, &reply).ok() || reply.count() != kIds * kIdSize)
      std::abort();
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kIds * kIdSize));
}

void BM_Zun_NullCall_Threads(benchmark::State& state) {
  ZunRig& zun = Zun();
  const std::string none;
  for (auto _ : state) zun.Call(testing::methods::kEcho, none);
  state.SetItemsProcessed(state.iterations());
}

void BM_Grpc_NullCall_Threads(benchmark::State& state) {
  GrpcRig& rig = Grpc();
  const zunbench::remoting::Empty request;
  for (auto _ : state) {
    grpc::ClientContext context;
    zunbench::remoting::Empty reply;
    if (!rig.stub->Null(&context, request, &reply).ok()) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Scheduler_NullCall(benchmark::State& state) {
  zun::IScheduler* scheduler = Scheduler().scheduler;
  Latency(state, [&] {
    if (scheduler->StartScheduling() != zun::results::kOk) std::abort();
  });
}

void BM_Scheduler_GetReceiverIds1000(benchmark::State& state) {
  zun::IScheduler* scheduler = Scheduler().scheduler;
  std::vector<zun::ReceiverId> ids;
  ids.reserve(kIds);
  Latency(state, [&] {
    ids.clear();
    if (scheduler->GetReceiverIds(&ids) != zun::results::kOk || ids.size() != kIds) std::abort();
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kIds * kIdSize));
}

void BM_Scheduler_NullCall_Threads(benchmark::State& state) {
  zun::IScheduler* scheduler = Scheduler().scheduler;
  for (auto _ : state) {
    if (scheduler->StartScheduling() != zun::results::kOk) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SeqPacket_PingPong)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Zun_NullCall)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Grpc_NullCall)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Zun_1000Ids)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Grpc_1000Ids)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Zun_NullCall_Threads)->Threads(8)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Grpc_NullCall_Threads)->Threads(8)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Scheduler_NullCall)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Scheduler_GetReceiverIds1000)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Scheduler_NullCall_Threads)->Threads(8)->MinTime(2)->UseRealTime();

}  // namespace
