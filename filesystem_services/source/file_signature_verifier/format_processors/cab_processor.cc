/*
 * Hashes a cabinet for signature checking and recognizes the format of a stream from its first
 * octets. The cabinet path first only looks ahead: it reads the header, locates the signature
 * appended after the cabinet and has it judged. Only then does it hash, leaving out the header
 * ranges that signing changes, or the whole stream when no signature is found. The skipped ranges
 * are passed in ascending order.
 */
#include <cstdint>
#include <new>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/format_processors/format_processors.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/processor_check.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "zun/rtl/byte_reader.h"

namespace zun::filesystem_services {
namespace {

constexpr char kSourceFile[] = "format_processors/cab_processor";

}  // namespace

result_t CabProcessor::CalculateHashAndVerifyEmbeddedSignature(RangeReader& reader,
                                                               VerificationData& data) {
  ITracer* tracer = signatures_.tracer();
  const std::uint32_t verificationFlags = data.params->verificationFlags;
  std::uint64_t sourceSize = 0;
  ZUN_FORMAT_CHECK(reader.GetSize(&sourceSize), "reader.GetSize(sourceSize)", "cannot get IO size");

  bool found = false;
  std::uint32_t cabSize = 0;
  std::uint16_t headerReserve = 0, userData = 0;
  // 60 is the smallest header with signature information: 40 fixed octets, two 16-bit sizes and 16
  // octets of information. Shorter streams count as unsigned.
  if (sourceSize >= 60) {
    std::uint8_t header[60];
    ZUN_FORMAT_CHECK(reader.LookAhead(0, header, sizeof header),
                  "reader.ReadContinuous(0, sizeof(CFHEADER_RES))", "cannot read CAB header");
    ByteReader fields(header, sizeof header);
    std::uint32_t signature = 0;
    std::uint16_t flags = 0, sigInfoSize = 0;
    fields.PeekLe32At(0, signature);
    fields.PeekLe32At(8, cabSize);
    fields.PeekLe16At(30, flags);
    fields.PeekLe16At(36, headerReserve);
    fields.PeekLe16At(40, userData);
    fields.PeekLe16At(42, sigInfoSize);
    // The constant is "MSCF" read as little-endian. The reserve must hold at least 4 + 16 = 20
    // octets, and the stream must be longer than the cabinet, as the signature follows it.
    found = signature == 0x4643534D && sourceSize > cabSize && (flags & 0x0004) != 0 &&
            headerReserve >= 20 && sigInfoSize == 16;
    if (found) {
      data.flags |= data_flags::kEmbeddedSignatureFound;
      std::uint8_t info[16];
      // User data shifts the information: with 0 octets it lies at 44 to 60, already read; with 8
      // it starts at 52.
      if (userData == 0) {
        std::copy(header + 44, header + 60, info);
      } else {
        ZUN_FORMAT_CHECK(reader.LookAhead(44ull + userData, info, sizeof info),
                      "reader.LookAhead(((LONG)(LONG_PTR)&(((CFHEADER_RES *)0)->reserved.sigInfo)) + "
                      "cabHeader->reserved.cbUserData, reinterpret_cast<uint8_t*>(&tempSigInfo), "
                      "sizeof(tempSigInfo))",
                      "Cannot read shifted signature info");
      }
      ByteReader sig_info(info, sizeof info);
      std::uint32_t sigOffset = 0, sigSize = 0;
      sig_info.PeekLe32At(0, sigOffset);
      sig_info.PeekLe32At(4, sigSize);
      // The signature must fill the tail exactly, which also bounds sigSize by the stream's size
      // and keeps it above zero. The sum is widened because two 32-bit values could wrap:
      // 0xFFFFFFF0 + 0x20 would give 0x10.
      if (sigOffset == cabSize && static_cast<std::uint64_t>(sigOffset) + sigSize == sourceSize &&
          (verificationFlags & verification_flags::kNoEmbeddedSignature) == 0) {
        std::vector<std::uint8_t> signedData;
        try {
          signedData.resize(sigSize);
        } catch (const std::bad_alloc&) {
          return results::kOutOfMemory;
        }
        ZUN_FORMAT_CHECK(reader.LookAhead(sigOffset, signedData.data(), sigSize),
                      "reader.LookAhead(sigInfoPtr->sigOffset, &signedData.front(), sigInfoPtr->sigSize)",
                      "cannot read signature");
        if (result_t r = signatures_.VerifySignedData({signedData.data(), signedData.size()}, data);
            Failed(r)) {
          return r;
        }
        // Has to come before the hashing below, so that the bulk of the cabinet feeds just the
        // signature's digest.
        if ((data.flags & data_flags::kNoAuthenticodeHashes) == 0) {
          ZUN_FORMAT_CHECK(reader.GetHashHolder()->SelectHashByFileHashType(data.fields.contentHash.type),
                        "reader.GetHashHolder()->SelectHashByFileHashType(data.fields.contentHash.type)",
                        "unknown hash was used in signature");
        }
      }
    }
  }
  // Without a signature the hash serves the catalog lookup; with that switched off there is
  // nothing to compute.
  if (!found && (verificationFlags & verification_flags::kNoCatalogLookup) != 0) return 0;
  if ((data.flags & data_flags::kNoAuthenticodeHashes) != 0) return 0;
  if (!found) {
    (void)reader.AddToHashUpToOffset(RangeReader::kEnd);
    return 0;
  }
  ZUN_FORMAT_CHECK(reader.SkipBetween(4, 8),
                "reader.SkipBetween(((LONG)(LONG_PTR)&(((CFHEADER *)0)->reserved1)), "
                "((LONG)(LONG_PTR)&(((CFHEADER *)0)->cbCabinet)))",
                "cannot hash file signature");
  ZUN_FORMAT_CHECK(reader.SkipBetween(36, 40),
                "reader.SkipBetween(((LONG)(LONG_PTR)&(((CFHEADER *)0)->cbCFHeader)), "
                "((LONG)(LONG_PTR)&(((CFHEADER_RES *)0)->reserved.cbUserData)))",
                "cannot hash constant part of header");
  ZUN_FORMAT_CHECK(reader.SkipBetween(42, 44),
                "reader.SkipBetween(((LONG)(LONG_PTR)&(((CFHEADER_RES *)0)->reserved.cbSigInfo)), "
                "((LONG)(LONG_PTR)&(((CFHEADER_RES *)0)->reserved.abUserData)))",
                "cannot hash reserved data size");
  // For a reserve of 20 and no user data this skips 44 to 60. User data larger than the reserve
  // gives a start past the end, and nothing is skipped.
  const std::uint64_t skipStartOffset = 44ull + userData;
  const std::uint64_t cabDataOffset = 40ull + headerReserve;
  if (skipStartOffset < cabDataOffset) {
    ZUN_FORMAT_CHECK(reader.SkipBetween(skipStartOffset, cabDataOffset),
                  "reader.SkipBetween(skipStartOffset, cabDataOffset)",
                  "cannot hash reserved data without signature info");
  }
  // Stops at the end of the cabinet, since the signature behind it cannot cover itself.
  ZUN_FORMAT_CHECK(reader.AddToHashUpToOffset(cabSize), "reader.AddToHashUpToOffset(cabSize)",
                "cannot hash cab data");
  return 0;
}

// The stream is rewound first and not put back afterwards, so a caller has to seek before reading
// on.
StreamFormat DetectStreamFormat(IIO* stream) {
  if (stream == nullptr) return StreamFormat::kUnknown;
  std::uint64_t size = 0;
  if (Failed(stream->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin), 0, nullptr)) ||
      Failed(stream->GetSize(&size))) {
    return StreamFormat::kUnknown;
  }
  std::uint8_t head[64];
  // `at` is a place in `head`, not a seek: the reads continue from the stream's position and must
  // follow each other without gaps. A short read counts as failure.
  auto read = [&](std::uint32_t at, std::uint32_t count) {
    std::uint32_t done = 0;
    return !Failed(stream->Read(head + at, count, &done)) && done == count;
  };
  if (size < 4 || !read(0, 4)) return StreamFormat::kUnknown;
  if (head[0] == 'M' && head[1] == 'S' && head[2] == 'C' && head[3] == 'F') return StreamFormat::kCab;
  if (size < 8 || !read(4, 4)) return StreamFormat::kUnknown;
  static constexpr std::uint8_t kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (std::equal(head, head + 8, kCompound)) return StreamFormat::kMsi;
  if (size < 64 || !read(8, 56)) return StreamFormat::kUnknown;
  ByteReader fields(head, sizeof head);
  // Offset 0x18 of the MZ header holds the relocation table's offset; 0x40 or more marks a file
  // with a newer header behind it. The PE signature itself is not read here.
  std::uint16_t relocations = 0;
  fields.PeekLe16At(0x18, relocations);
  if (head[0] == 0x4D && head[1] == 0x5A && relocations >= 0x40) return StreamFormat::kPe;
  return StreamFormat::kUnknown;
}

}  // namespace zun::filesystem_services
