// Arbitrary request bytes into the stubs of every interface the module
// carries. The first byte picks the interface, the next two the method id
// (ordinary ids and the special ones); the rest is the request. A stub must
// answer every input with a result code, never read beyond the request, and
// hand back every reference and block it took.
#include <cstdlib>

#include "fuzz/remoting_fuzz_setup.h"

namespace {

zun::fuzz::RemotingFuzzServices& Services() {
  static auto* services = new zun::fuzz::RemotingFuzzServices();
  return *services;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun;
  using namespace zun::fuzz;
  if (size < 3) return 0;
  auto& s = Services();
  const iid_t iid = kFuzzedInterfaces[data[0] % kFuzzedInterfaceCount];
  const std::uint16_t raw = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
  data += 3;
  size -= 3;
  {
    FakeTargets targets;
    std::uint16_t methods = 0;
    IObject* target = targets.Target(iid, &methods);
    remoting::ObjectHandle handle = remoting::kNoObject;
    if (Failed(s.connection->RegisterStub(iid, target, &handle))) std::abort();
    remoting::ByteVector reply;
    s.connection->SendReceive(handle, MethodOf(raw, methods), static_cast<std::uint32_t>(size),
                              size ? data : nullptr, &reply);
    // What the objects hold of proxies for handles from the input goes
    // first, then every stub.
    targets.scheduler.receivers.clear();
    targets.locator.scheduler.receivers.clear();
    s.connection->Clear();
    if (targets.scheduler.refs() != 0 || targets.disk.refs() != 0 || targets.drive.refs() != 0 ||
        targets.partition.refs() != 0 || targets.resolver.refs() != 0 || targets.mail.refs() != 0)
      std::abort();
  }
  // The stubs trace what they refuse; kept for the whole run, those lines
  // would fill the memory.
  s.locator.tracer.Clear();
  return 0;
}
