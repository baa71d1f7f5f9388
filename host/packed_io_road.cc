// The packed IO factory through the module: a stream that is no container
// comes back as a read-only stream over its own bytes, with result 1.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/file_stream.h"
#include "host/steps.h"
#include "zun/file_services/packed_io.h"

namespace zunhost {

void PackedIoRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* factory = Create<zun::IPackedIoFactory>(module, services, steps,
                                                zun::class_ids::kPackedIoFactory,
                                                "create the packed IO factory (0xf8a6f064)");
  if (!factory) return;
  char dir[] = "/tmp/zunhost-packed-XXXXXX";
  // Without a directory the stream checks are skipped; the factory is still released and the
  // unload check still runs.
  if (mkdtemp(dir)) {
    static constexpr char kText[] = "not packed";
    FileStream plain(std::string(dir) + "/plain", true);
    std::uint32_t done = 0;
    zun::result_t r =
        plain.is_open() ? plain.Write(kText, sizeof kText - 1, &done) : zun::results::kFileNotFound;
    // Writing left the position after the last byte, so it goes back to 0 for the factory to see
    // the stream from its start.
    if (zun::Succeeded(r)) r = plain.Seek(0, 0, nullptr);
    zun::IIO* io = nullptr;
    if (zun::Succeeded(r)) r = factory->OpenStream(&plain, &io);
    if (io) {
      // The buffer holds 11 bytes and the text 10, so the read asks for one byte more than there
      // is: a count of exactly 10 also shows that nothing follows the text.
      char back[sizeof kText] = {};
      if (zun::Failed(io->Read(back, sizeof back, &done)) || done != sizeof kText - 1 ||
          std::memcmp(back, kText, done) != 0)
        r = zun::results::kUnexpected;
      // Released while `plain`, a local object that this stream may read from, still exists.
      io->Release();
    }
    steps.Check("open a plain stream: its own bytes, not packed", r, zun::results::kFalse);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  factory->Release();
  steps.Check("module may unload after the packed IO factory", module.can_unload());
}

}  // namespace zunhost
