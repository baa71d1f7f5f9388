// Writes the seed corpus of the remoting stub fuzz target: the requests that
// the module's own proxies send for a few calls, each behind the three bytes
// that address its interface and method.
//
//   make_remoting_corpus DIR
#include <cstdio>
#include <functional>
#include <string>

#include "fuzz/remoting_fuzz_setup.h"

namespace {

using namespace zun;
using namespace zun::fuzz;

// Emit raises this once a file has been written and closed, so a call that gave up early is
// missing from the total main prints.
int written = 0;

std::size_t IndexOf(iid_t iid) {
  for (std::size_t i = 0; i < kFuzzedInterfaceCount; ++i)
    if (kFuzzedInterfaces[i] == iid) return i;
  // Zero is also the index of the first entry, so an interface has to be in the table for its seed
  // to address it.
  return 0;
}

// Makes a proxy of the fake of `I`, runs `call` on it and writes what it sent.
template <class I>
bool Emit(const std::string& dir, const char* name, RemotingFuzzServices& s, FakeTargets& targets,
          const std::function<void(I*)>& call) {
  std::uint16_t methods = 0;
  IObject* target = targets.Target(I::kIid, &methods);
  remoting::ObjectHandle handle = remoting::kNoObject;
  // The handle filled here ties the proxy to the fake, which is why the stub is registered before
  // the proxy is made.
  if (Failed(s.connection->RegisterStub(I::kIid, target, &handle))) return false;
  void* out = nullptr;
  if (Failed(s.connection->CreateProxy(handle, s.connection.get(), I::kIid, &out))) return false;
  // Adopt takes over the reference CreateProxy handed out, so the proxy is released when Emit
  // returns, with no Release written here.
  auto proxy = InterfacePtr<I>::Adopt(static_cast<I*>(out));
  // What the call answers is not looked at: the seed consists of the request, which the connection
  // has kept by the time `call` returns.
  call(proxy.get());
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::uint16_t method = s.connection->last_method;
  // The method goes out as 16 bits, low byte first, with the top bit marking numbers from 1000 on.
  // Method 5 gives 05 00; method 1002 gives 0x8002, written 02 80. The cast keeps eight bits, so a
  // number, or its distance from 1000, has to stay below 256 to survive.
  const unsigned char head[3] = {
      static_cast<unsigned char>(IndexOf(I::kIid)),
      static_cast<unsigned char>(method < 1000 ? method : 0x8000 | (method - 1000)),
      static_cast<unsigned char>(method < 1000 ? 0 : 0x80)};
  std::fwrite(head, 1, 3, f);
  const auto& bytes = s.connection->last_request;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ++written;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // Declared outside the block below, so the connection and the allocator outlive the fakes and
  // the objects made for the calls.
  RemotingFuzzServices s;
  bool ok = true;
  {
    FakeTargets targets;
    ReceiverId id;
    for (int i = 0; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(i * 7);
    // `&=` still runs each Emit after an earlier one failed, so one failure costs its own seed and
    // the exit code, not the remaining seeds.
    ok &= Emit<IScheduler>(dir, "attach", s, targets,
                           [&](IScheduler* p) { p->AttachReceiver(id, &targets.receiver); });
    ok &= Emit<IScheduler>(dir, "receiver-ids", s, targets, [&](IScheduler* p) {
      std::vector<ReceiverId> ids{id, id};
      p->GetReceiverIds(&ids);
    });
    ok &= Emit<IScheduler>(dir, "set-weekly", s, targets, [&](IScheduler* p) {
      AnyObjectPtr weekly;
      // Create returns the new object, so its time is set in place before the request is sent.
      weekly.Create<WeeklySchedule>(DescriptorOf<WeeklySchedule>(), &s.locator.allocator)
          ->timeOfDay = 3600;
      p->SetSchedule(id, 5, weekly);
    });
    ok &= Emit<IScheduler>(dir, "schedules", s, targets, [&](IScheduler* p) {
      std::vector<ScheduleDescriptor> all(1);
      all[0].schedule.Create<DailySchedule>(DescriptorOf<DailySchedule>(), &s.locator.allocator);
      p->GetSchedules(id, &all);
    });
    ok &= Emit<IScheduler>(dir, "query", s, targets, [&](IScheduler* p) {
      void* out = nullptr;
      // A successful query hands out a reference of its own, which has to be given back apart from
      // the one Emit's proxy holds.
      if (Succeeded(p->QueryInterface(IScheduler::kIid, &out)))
        static_cast<IScheduler*>(out)->Release();
    });
    ok &= Emit<ITaskHandle>(dir, "wait-for", s, targets, [](ITaskHandle* p) { p->Wait(250); });
    ok &= Emit<IDiskInformation>(dir, "drive-by-name", s, targets, [](IDiskInformation* p) {
      ILogicalDrive* drive = nullptr;
      if (Succeeded(p->GetLogicalDrive(wstring_t(u"C:\\"), &drive)) && drive) drive->Release();
    });
    ok &= Emit<ILogicalDrive>(dir, "mount-points", s, targets, [](ILogicalDrive* p) {
      std::vector<wstring_t> paths{wstring_t(u"/a"), wstring_t(u"/\u00e9")};
      p->GetMountPoints(&paths);
    });
    ok &= Emit<IPhysicalDisk>(dir, "geometry", s, targets, [](IPhysicalDisk* p) {
      PhysicalDiskGeometry geometry{1, 2, 3, 4};
      p->GetGeometry(&geometry);
    });
    ok &= Emit<IDiskPartition>(dir, "location", s, targets, [](IDiskPartition* p) {
      DiskPartitionLocation location{1, 2};
      p->GetLocation(&location);
    });
    ok &= Emit<IProxyResolver>(dir, "resolve-proxies", s, targets, [](IProxyResolver* p) {
      const Endpoint target{wstring_t(u"h\u00f4te.example"), 443};
      // The names cover different text widths: é and the Chinese character are one UTF-16 unit
      // each but two and three bytes in UTF-8, while U+1F511 needs a surrogate pair.
      std::vector<ProxySettings> proxies{Proxy(u"a", 1, u"Ren\u00e9", u"p"),
                                         Proxy(u"b", 2, u"\u5f20", u"\U0001F511")};
      p->ResolveProxies(&target, 3, &proxies);
    });
    ok &= Emit<IProxyResolver>(dir, "update-proxy", s, targets, [](IProxyResolver* p) {
      ProxySettings settings = Proxy(u"proxy", 8080, u"user", u"secret", 1);
      p->UpdateProxySettings(&settings);
    });
    ok &= Emit<IMailSender>(dir, "send-mail", s, targets, [](IMailSender* p) {
      p->SendMail({{1, wstring_t(u"a@example.org"), wstring_t(u"Andr\u00e9")}},
                  wstring_t(u"subject"), wstring_t(u"body"),
                  {{wstring_t(u"/tmp/a.txt"), wstring_t(u"a")}});
    });
    // Both are emptied while `targets` is alive: it is destroyed at the closing brace, whereas the
    // connection lives on in `s` and has had these fakes registered with it.
    targets.scheduler.receivers.clear();
    s.connection->Clear();
  }
  std::printf("%d seeds written to %s\n", written, dir.c_str());
  return ok ? 0 : 1;
}
