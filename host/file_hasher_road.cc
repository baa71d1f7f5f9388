// The file SHA-256 hasher through the module: a file of known content gives
// its known digest, and the host's own program is hashed and its digest
// printed.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/file_stream.h"
#include "host/steps.h"
#include "zun/file_signature/file_hasher.h"

namespace zunhost {
namespace {

// SHA-256 of "abc".
constexpr std::uint8_t kAbcDigest[32] = {
    0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
    0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  // Two digits and the terminator that snprintf writes; 0xba becomes "ba", and "%02x" keeps the
  // leading zero of a byte such as 0x03.
  char pair[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

}  // namespace

void FileHasherRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* hasher = Create<zun::IFileHasher>(module, services, steps, zun::class_ids::kFileSha256Hasher,
                                          "create the file SHA-256 hasher (0xbc40d42b)");
  if (!hasher) return;
  // Shared by both hashes below; each use follows a successful Calculate, so a stale digest is
  // neither compared nor printed.
  std::uint8_t digest[zun::IFileHasher::kDigestSize] = {};
  steps.Check("a null stream is refused", hasher->Calculate(nullptr, digest),
              zun::results::kInvalidArgument);

  char dir[] = "/tmp/zunhost-hasher-XXXXXX";
  if (mkdtemp(dir)) {
    FileStream abc(std::string(dir) + "/abc", true);
    std::uint32_t done = 0;
    zun::result_t r = abc.is_open() ? abc.Write("abc", 3, &done) : zun::results::kFileNotFound;
    // The write leaves the stream's position at 3 and nothing here rewinds it, so the digest can
    // only match if Calculate goes back to the start itself.
    if (zun::Succeeded(r)) r = hasher->Calculate(&abc, digest);
    if (zun::Succeeded(r) && std::memcmp(digest, kAbcDigest, sizeof digest) != 0)
      r = zun::results::kUnexpected;
    steps.Check("hash a file of known content", r);
    // With an error code remove_all reports a failure there instead of throwing. The file is still
    // open at this point; its descriptor closes when `abc` leaves the block.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  FileStream program(module.program, FileStream::ReadOnly{});
  const zun::result_t r =
      program.is_open() ? hasher->Calculate(&program, digest) : zun::results::kFileNotFound;
  if (steps.Check("hash this program", r))
    std::printf("       %s  %s\n", Hex(digest, sizeof digest).c_str(), module.program);
  // Released before the next step, so that can_unload is asked when this road holds no hasher any
  // more.
  hasher->Release();
  steps.Check("module may unload after the file hasher", module.can_unload());
}

}  // namespace zunhost
