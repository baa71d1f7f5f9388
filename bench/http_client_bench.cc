// Keep-alive GETs of a 1 KiB and a 64 MiB body from nginx on 127.0.0.1 (a
// server of the benchmark's own, with its configuration in a temporary
// directory), one at a time and 16 in flight, bodies dropped: through a
// client of the plain factory (SendRequest; CreateRequest with callbacks),
// and through its transfer path alone (a request's easy handle from its
// parameters, run by the transfer processor's thread), beside raw libcurl
// doing the same (one easy handle; a multi handle of 16).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/temp_dir.h"
#include "network_services/source/http_client/easy_setup.h"
#include "network_services/source/http_client/http_client_factory.h"
#include "network_services/source/http_client/transfer_processor.h"
#include "platform/curl/curl_binding.h"
#include "zun/network/http_client.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/threads/thread_manager.h"
#include "zun/system/threads.h"

namespace {

using zun::platform::Curl;

constexpr std::size_t kSmall = 1024;
// A whole number of the 1 MiB blocks that the Nginx constructor writes: its loop count is a
// division that rounds down, here to 64.
constexpr std::size_t kLarge = 64u << 20;
constexpr int kInFlight = 16;

// Binding to port 0 lets the kernel pick a port, and getsockname tells which one. The socket is
// closed before returning because nginx has to bind that port itself.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  ::close(s);
  return ntohs(address.sin_port);
}

bool Listens(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return up;
}

// nginx for the whole run, stopped at exit.
class Nginx {
 public:
  // Writes the two bodies and the configuration, starts nginx as a child process and then waits
  // until its port answers. The order matters: nginx reads its configuration at start, and a GET
  // may come as soon as the port is open.
  Nginx() : port_(FreePort()) {
    const std::string& dir = dir_.path();
    ::chmod(dir.c_str(), 0755);  // its workers read the files as nobody
    std::ofstream(dir_.File("small")) << std::string(kSmall, 's');
    {
      // The inner scope closes the stream, which flushes the last of the 64 MiB before nginx can
      // serve the file.
      std::ofstream large(dir_.File("large"), std::ios::binary);
      const std::string block(1 << 20, 'l');
      for (std::size_t i = 0; i < kLarge / block.size(); ++i) large << block;
    }
    // "daemon off" keeps the nginx master as the forked child, so pid_ is the process to signal
    // and wait for. The high keepalive_requests keeps connections open over many iterations, so
    // that connects do not enter the timings. The temporary paths stay inside the benchmark's own
    // directory.
    std::ofstream(dir_.File("nginx.conf"))
        << "daemon off;\nuser nobody nogroup;\nworker_processes 2;\npid " << dir << "/nginx.pid;\n"
        << "error_log " << dir << "/error.log;\nevents { worker_connections 256; }\n"
        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
        << "  keepalive_requests 1000000;\n  keepalive_timeout 300;\n"
        << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir << "/proxy;\n"
        << "  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir << "/uwsgi;\n"
        << "  scgi_temp_path " << dir << "/scgi;\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << dir << ";\n  }\n}\n";
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only the child gets here. execl returns only on failure, and _exit then ends the child
      // without running the exit handlers and static destructors it inherited from the parent.
      const std::string conf = dir_.File("nginx.conf"), log = dir_.File("error.log");
      ::execl("/usr/sbin/nginx", "nginx", "-p", dir.c_str(), "-e", log.c_str(), "-c", conf.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Tries for about 5 seconds, 500 times 10 ms, and stops at the first connection that succeeds.
    for (int i = 0; i < 500 && !Listens(port_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ok_ = Listens(port_);
  }
  ~Nginx() {
    // The test also keeps a failed fork away from kill, where a pid of -1 would address every
    // process that may be signalled. Waiting for the exit here means that nginx is gone before
    // dir_ is destroyed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return ok_; }
  // Any size other than kSmall gets the large file, so the benchmarks may pass only kSmall or
  // kLarge.
  std::string Url(std::size_t size) const {
    return "http://127.0.0.1:" + std::to_string(port_) + (size == kSmall ? "/small" : "/large");
  }

 private:
  bench::TempDir dir_;
  int port_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

// Loads libcurl and starts nginx on the first call; later calls return the same pointer. A failure
// is kept as null, so each benchmark then skips instead of trying again. The benchmarks call this
// before they use Curl().
Nginx* Server() {
  static Nginx* server = [] {
    if (zun::platform::LoadCurl() != 0) return static_cast<Nginx*>(nullptr);
    static Nginx nginx;
    return nginx.ok() ? &nginx : nullptr;
  }();
  return server;
}

// Reports the whole block as consumed: libcurl takes any other count as a write error and aborts
// the transfer.
std::size_t Drop(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Counts finished GETs and wakes the benchmark's thread for the last one.
class Finished {
 public:
  void Count(bool ok) {
    // Called by the threads that finish transfers while the benchmark's thread sits in Await, so
    // both fields change only under the lock.
    std::lock_guard guard(lock_);
    failed_ = failed_ || !ok;
    ++done_;
    changed_.notify_all();
  }
  // False when one failed.
  bool Await(int count) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return done_ >= count; });
    // Takes off just the GETs waited for, so the next iteration starts from 0 without a separate
    // reset. failed_ is not cleared: after one failure each later Await returns false too.
    done_ -= count;
    return !failed_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int done_ = 0;
  bool failed_ = false;
};

// One object serves all transfers of a benchmark. It lives on the heap with a reference count, and
// the benchmark gives up its own reference at the end.
class Completions final : public zun::HeapObject<Completions, zun::http_client::ITransferCompletion>,
                          public Finished {
 public:
  void OnTransferDone(zun::result_t result, const zun::HttpResponseParams& response) override {
    // A transfer that completes with an error page is a failure here: 404 with a good result
    // counts as not ok.
    Count(!zun::Failed(result) && response.StatusCode == 200);
  }
  std::uint64_t RequestNumber() const override { return 1; }
};

// What a request keeps for its transfer.
struct Transfer {
  zun::wstring_t url;
  zun::HttpRequestParams params;
  zun::http_client::ResponseHeaders headers;
  zun::http_client::TransferProgress progress;
  zun::http_client::DebugTarget debug;
  // Declared last and so destroyed first: the members above, whose addresses went into the set-up,
  // still exist while the easy handle is cleaned up.
  zun::http_client::EasyHandle easy;
};

// The services a client factory needs: memory, a tracer that takes nothing
// and a thread manager.
class ClientServices final : public zun::testing::StackObject<zun::IServiceLocator> {
 public:
  ClientServices() {
    tracer.set_max_level(0);
    // The manager is created with this object as its locator and may ask it for services at once.
    // That works because the allocator and the tracer are members, already constructed when the
    // body runs.
    zun::CreateObject(this, &manager_);
    const zun::ThreadManagerSettings settings{32, 60000};
    manager_->Init(&settings);
  }
  ~ClientServices() {
    // Runs in the destructor's body, while the allocator and the tracer still exist; members are
    // destroyed only after it.
    manager_->Shutdown();
    manager_->Release();
  }
  zun::result_t GetInterface(zun::iid_t iid, std::uint32_t, void** out) override {
    if (iid == zun::IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == zun::ITracer::kIid) return tracer.QueryInterface(iid, out);
    // One manager answers for both the threads and the thread pools.
    if (iid == zun::IThreadManager::kIid || iid == zun::IThreadPoolFactory::kIid)
      return manager_->QueryInterface(iid, out);
    *out = nullptr;
    return zun::results::kNoInterface;
  }
  zun::testing::TestAllocator allocator;
  zun::testing::TestTracer tracer;

 private:
  zun::services::ThreadManager* manager_ = nullptr;
};

class Callbacks final : public zun::HeapObject<Callbacks, zun::IHttpRequestCallback>, public Finished {
 public:
  void OnRequestSucceeded(const zun::HttpRequestInfo*, const zun::HttpResponseParams* response,
                          zun::IIO*) override {
    // Reaching this callback does not settle it: a status other than 200 is still counted as a
    // failed GET.
    Count(response->StatusCode == 200);
  }
  void OnRequestFailed(const zun::HttpRequestInfo*, zun::result_t) override { Count(false); }
};

// With one request in flight it uses the blocking SendRequest; with more it starts them all
// through CreateRequest and waits for the callbacks. The client is made once, so its set-up is not
// timed and connections can be reused between iterations.
void BM_HttpClient(benchmark::State& state) {
  Nginx* server = Server();
  if (!server) return state.SkipWithError("no nginx or no libcurl");
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const int in_flight = static_cast<int>(state.range(1));
  const std::string narrow = server->Url(size);
  // Widening char by char is enough because the URL is plain ASCII.
  const zun::wstring_t url(std::u16string(narrow.begin(), narrow.end()));
  ClientServices services;
  zun::InterfacePtr<zun::IHttpClient> client;
  {
    zun::http_client::HttpClientFactory* factory = nullptr;
    if (zun::CreateObject(&services, &factory) != 0) return state.SkipWithError("no factory");
    const zun::result_t r = factory->CreateClient(client.Out());
    // The factory is needed only to make the client, which is held by its own reference.
    factory->Release();
    if (r != 0) return state.SkipWithError("no client");
  }
  const zun::HttpRequestParams params;
  const std::uint32_t get = zun::http_request_type::kGet;
  auto* callbacks = new Callbacks;
  std::vector<zun::InterfacePtr<zun::IHttpRequestHandle>> handles(in_flight);
  for (auto _ : state) {
    if (in_flight == 1) {
      zun::HttpResponseParams response;
      if (client->SendRequest(url, &params, &get, nullptr, nullptr, &response) != 0 ||
          response.StatusCode != 200)
        state.SkipWithError("a GET failed");
      continue;
    }
    for (auto& handle : handles) {
      // The handle of the previous iteration is dropped here, after Await has seen its request
      // finish, and inside the timed part.
      handle.reset();
      if (client->CreateRequest(url, &params, &get, nullptr, nullptr, callbacks, handle.Out()) != 0)
        return state.SkipWithError("a request failed");
    }
    if (!callbacks->Await(in_flight)) state.SkipWithError("a GET failed");
  }
  // Handles, client and callbacks are let go in this order while `services` still exists; the
  // client was created from those services.
  handles.clear();
  client.reset();
  callbacks->Release();
  // Counts body bytes only: 16 requests of 1 KiB make 16384 bytes per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in_flight * size));
}

void BM_TransferPath(benchmark::State& state) {
  Nginx* server = Server();
  if (!server) return state.SkipWithError("no nginx or no libcurl");
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const int in_flight = static_cast<int>(state.range(1));
  const std::string url = server->Url(size);
  zun::http_client::TransferProcessor processor(nullptr, nullptr);
  // One thread runs the processor for the whole benchmark, while this thread sets up requests and
  // waits. Run has to be ended with Stop before the join below.
  std::thread loop([&] { processor.Run(); });
  auto* completions = new Completions;
  std::vector<std::unique_ptr<Transfer>> transfers(in_flight);
  for (auto _ : state) {
    for (auto& t : transfers) {
      // A new request each time, as the client makes one per GET.
      t = std::make_unique<Transfer>();
      // Replacing the pointer above destroyed the Transfer of the previous iteration. Its GET is
      // over by then, because Await does not return before all of them are counted.
      t->url = zun::wstring_t(std::u16string(url.begin(), url.end()));
      // `in` lasts only for this pass, but what it points to lives in the Transfer, which stays in
      // place until the transfer is done.
      zun::http_client::EasyInputs in;
      in.url = &t->url;
      in.params = &t->params;
      in.headers = &t->headers;
      in.progress = &t->progress;
      in.debug = &t->debug;
      if (zun::http_client::SetUpEasy(in, t->easy) != 0) return state.SkipWithError("set-up failed");
      processor.AddRequest(completions, t->easy.get());
    }
    if (!completions->Await(in_flight)) state.SkipWithError("a GET failed");
  }
  // Stop and join come before the transfers are cleared, so the loop's thread has ended when the
  // easy handles are destroyed.
  processor.Stop();
  loop.join();
  transfers.clear();
  completions->Release();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in_flight * size));
}

// The empty proxy string turns proxies off even when the environment names one, and the version is
// fixed to HTTP/1.1. libcurl keeps its own copy of the URL, so callers can pass a temporary.
CURL* RawEasy(const std::string& url) {
  const auto& curl = Curl();
  CURL* easy = curl.curl_easy_init();
  curl.curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl.curl_easy_setopt(easy, CURLOPT_PROXY, "");
  // curl_easy_setopt is variadic and reads a long for this option, hence the cast.
  curl.curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl.curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Drop);
  return easy;
}

// curl_easy_perform reports success for any complete answer, whatever its status, so the status is
// checked on its own.
bool Ok(CURL* easy) {
  long status = 0;
  Curl().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status == 200;
}

void BM_RawEasy(benchmark::State& state) {
  Nginx* server = Server();
  if (!server) return state.SkipWithError("no nginx or no libcurl");
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  // The one handle is used for all iterations and keeps its connection open between them.
  CURL* easy = RawEasy(server->Url(size));
  for (auto _ : state) {
    if (Curl().curl_easy_perform(easy) != CURLE_OK || !Ok(easy)) state.SkipWithError("a GET failed");
  }
  Curl().curl_easy_cleanup(easy);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_RawMulti(benchmark::State& state) {
  Nginx* server = Server();
  if (!server) return state.SkipWithError("no nginx or no libcurl");
  const auto& curl = Curl();
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  // Connections belong to the multi handle, so they survive the removal of the easy handles after
  // each iteration.
  CURLM* multi = curl.curl_multi_init();
  std::vector<CURL*> easies;
  for (int i = 0; i < kInFlight; ++i) easies.push_back(RawEasy(server->Url(size)));
  for (auto _ : state) {
    // Adding a handle starts its transfer afresh. This works only because the handles were removed
    // at the end of the iteration before; one that is still attached is refused.
    for (CURL* easy : easies) curl.curl_multi_add_handle(multi, easy);
    // Starts above zero to enter the loop; curl_multi_perform then overwrites it with the number
    // still running.
    int running = kInFlight;
    while (running > 0) {
      curl.curl_multi_perform(multi, &running);
      // Sleeps until a socket is ready, for at most 1000 ms. It is left out after the last
      // transfer, where there would be nothing to wait for.
      if (running > 0) curl.curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    // The running count says only that transfers ended, not how; the results come from these
    // messages. They must be read before the handles are removed, since a message does not outlive
    // the removal.
    while (CURLMsg* message = curl.curl_multi_info_read(multi, &left))
      if (message->msg == CURLMSG_DONE && (message->data.result != CURLE_OK || !Ok(message->easy_handle)))
        state.SkipWithError("a GET failed");
    for (CURL* easy : easies) curl.curl_multi_remove_handle(multi, easy);
  }
  // Easy handles go first, then the multi handle whose connections they used.
  for (CURL* easy : easies) curl.curl_easy_cleanup(easy);
  curl.curl_multi_cleanup(multi);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInFlight * size));
}

// Real time is needed because the transfers run on other threads, whose work the benchmark
// thread's CPU time would not show. The first argument is the body size, the second the number of
// requests in flight.
BENCHMARK(BM_HttpClient)->ArgNames({"size", "in_flight"})
    ->Args({kSmall, 1})->Args({kLarge, 1})->Args({kSmall, kInFlight})->Args({kLarge, kInFlight})
    ->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransferPath)->ArgNames({"size", "in_flight"})
    ->Args({kSmall, 1})->Args({kLarge, 1})->Args({kSmall, kInFlight})->Args({kLarge, kInFlight})
    ->UseRealTime()->Unit(benchmark::kMicrosecond);
// To be read against the rows above with in_flight 1; BM_RawMulti, fixed at kInFlight handles,
// goes with those of 16.
BENCHMARK(BM_RawEasy)->ArgName("size")->Arg(kSmall)->Arg(kLarge)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawMulti)->ArgName("size")->Arg(kSmall)->Arg(kLarge)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
