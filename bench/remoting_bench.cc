// The host's remoting transport against gRPC over a Unix socket, side by
// side: a null call, a call carrying 1,000 16-byte ids (the reply is their
// byte count), and null calls from 8 threads at once. Both servers run in
// this process on threads of their own, each over its own socket.
//
// Latency runs report the median and the 99th percentile of single calls
// (p50_us, p99_us); the 8-thread runs report calls per second
// (items_per_second).
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/transport/connection.h"
#include "host/transport/tests/transport_test_support.h"
#include "remoting_bench.grpc.pb.h"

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

BENCHMARK(BM_Zun_NullCall)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Grpc_NullCall)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Zun_1000Ids)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Grpc_1000Ids)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Zun_NullCall_Threads)->Threads(8)->MinTime(2)->UseRealTime();
BENCHMARK(BM_Grpc_NullCall_Threads)->Threads(8)->MinTime(2)->UseRealTime();

}  // namespace
