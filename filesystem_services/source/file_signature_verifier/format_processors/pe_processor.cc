/*
 * Locates the certificate table of a PE image, has its signature verified, and hashes the image
 * without the checksum field, the security directory entry and the table, the parts an
 * Authenticode digest leaves out. The headers and the table are read with LookAhead before hashing
 * starts, so a verified signature can narrow the holder to its hash type first. The skips then
 * follow in ascending file order, and the rest of the stream goes in last. Input that is not PE
 * takes the same path without skips.
 */
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/format_processors/format_processors.h"
#include "filesystem_services/source/file_signature_verifier/format_processors/processor_check.h"
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"
#include "zun/rtl/byte_reader.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services {
namespace {

constexpr char kSourceFile[] = "format_processors/pe_processor";
constexpr result_t kNotSupported = static_cast<result_t>(0x80000042);

// What the look-ahead has learned about the image. Offsets count from the start of the file.
// `table_offset` and `table_size` mean something only while `table` is true.
struct Headers {
  std::uint64_t optional_start = 0;
  // True for the machine types whose directory position is known here; `security_entry` is used
  // only then.
  bool has_directory = false;
  std::uint64_t security_entry = 0;  // file offset of data directory entry 4
  std::uint32_t table_offset = 0;
  std::uint32_t table_size = 0;
  bool table = false;  // a certificate table the file can hold
};

// Whether the certificate table named by the security entry is one: within
// the file, behind the headers, clear of every section's data.
result_t FindCertificateTable(RangeReader& reader, const std::uint8_t* nt, std::uint64_t e_lfanew,
                              std::uint64_t size, Headers& headers) {
  // The 24 bytes are the 4-byte PE signature and the 20-byte file header, which puts the section
  // count at 6 and the optional header size at 20.
  ByteReader fields(nt, 24);
  std::uint16_t sections = 0, optional_size = 0;
  fields.PeekLe16At(6, sections);
  fields.PeekLe16At(20, optional_size);
  std::uint8_t entry[8];
  if (result_t r = reader.LookAhead(headers.security_entry, entry, 8); Failed(r)) return r;
  ByteReader security(entry, 8);
  std::uint32_t address = 0, length = 0;
  security.PeekLe32At(0, address);
  security.PeekLe32At(4, length);
  // From here on, each early return of 0 leaves `headers.table` false: an implausible table is not
  // an error, and the image goes on as one without a signature.
  if (address == 0 || length == 0) return 0;
  // Added in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass.
  if (static_cast<std::uint64_t>(address) + length > size) return 0;
  // The table cannot lie in the headers the hash passes first.
  if (address < headers.security_entry + 8) return 0;
  const std::uint64_t table = e_lfanew + 24 + optional_size;
  // Section headers are 40 bytes each. The count has 16 bits, so this is at most 65535 * 40 =
  // 2621400, which fits the 32-bit cast below, and the next test keeps it within the file before
  // memory is taken.
  const std::uint64_t table_bytes = 40ull * sections;
  if (table + table_bytes > size) return 0;
  std::vector<std::uint8_t> section_table(static_cast<std::size_t>(table_bytes));
  if (table_bytes != 0) {
    if (result_t r = reader.LookAhead(table, section_table.data(), static_cast<std::uint32_t>(table_bytes));
        Failed(r)) {
      return r;
    }
  }
  ByteReader all(section_table.data(), section_table.size());
  for (std::uint32_t i = 0; i < sections; ++i) {
    // Offsets 16 and 20 of a section header hold the size and the file position of its raw data. A
    // position of 0 means no data in the file. Data at 0x400 of size 0x200 ends at 0x600, so a
    // table at 0x600 is accepted and one at 0x5F8 is not.
    std::uint32_t raw_size = 0, raw_pointer = 0;
    all.PeekLe32At(40 * i + 16, raw_size);
    all.PeekLe32At(40 * i + 20, raw_pointer);
    // In 64 bits: a wrapped 32-bit sum would let an overlapping table pass.
    if (raw_pointer != 0 && static_cast<std::uint64_t>(raw_pointer) + raw_size > address) return 0;
  }
  headers.table = true;
  headers.table_offset = address;
  headers.table_size = length;
  return 0;
}

// The table as WIN_CERTIFICATE entries: each at an 8-byte boundary, its
// length above 8 and within the table, revision 0x0200, type 2, only zero
// bytes up to the next boundary. Bytes past the first entry are outside the
// signed digest, so anything but entries and zero padding is refused. The
// first entry's bCertificate is `signature`.
result_t CheckCertificateTable(ITracer* tracer, IServiceLocator* locator,
                               const std::vector<std::uint8_t>& table,
                               ByteView& signature) {
  if (table.size() < 12) return TraceError(locator, kNotSupported, "unknown data in secure section");
  ByteReader all(table.data(), table.size());
  std::uint32_t first_length = 0;
  all.PeekLe32At(0, first_length);
  if (first_length > table.size()) {
    return TraceError(locator, kNotSupported, "unknown data in secure section - inconsistent size");
  }
  // Not an error: padding or further entries make the table longer than its first entry, and the
  // walk below judges those bytes. It is only traced.
  if (first_length < table.size()) {
    ZUN_TRACE(tracer, 500) << kCryptTag << "secure section: signature size is " << first_length
                           << ", but size according header is "
                           << static_cast<std::uint32_t>(table.size());
  }
  // In a 40-byte table with a first entry of 20 bytes, `end` is 20 and `next` 24, bytes 20 to 23
  // must be zero, and the second entry is read at 24. If its length is 16, it ends exactly at 40
  // and the walk stops.
  std::size_t at = 0;
  while (at < table.size()) {
    std::uint32_t length = 0;
    std::uint16_t revision = 0, type = 0;
    // The minimum length also guarantees progress, since a length of 0 would leave `at` in place
    // forever. A tail too short for the 8 header bytes fails in the peeks.
    if (!all.PeekLe32At(at, length) || !all.PeekLe16At(at + 4, revision) ||
        !all.PeekLe16At(at + 6, type) || length <= 8) {
      return TraceError(locator, kNotSupported, "unknown data in secure section");
    }
    // Written as a subtraction because `at` is below the table's size here, so it cannot wrap as a
    // sum could.
    if (length > table.size() - at) {
      return TraceError(locator, kNotSupported, "unknown data in secure section - inconsistent size");
    }
    if (revision != 0x0200) {
      return TraceError(locator, kNotSupported, "unsupported version of WIN_CERTIFICATE");
    }
    if (type != 2) return TraceError(locator, kNotSupported, "unsupported certificate type");
    // Later entries are checked for form only. The view points into `table`, which must stay alive
    // and unchanged while the signature is in use.
    if (at == 0) signature = {table.data() + 8, length - 8};
    const std::size_t end = at + length;
    // The cap matters for a last entry that ends off a boundary: in a 20-byte table `end` is 20,
    // which rounds to 24, past the end.
    const std::size_t next = std::min<std::size_t>((end + 7) & ~static_cast<std::size_t>(7), table.size());
    for (std::size_t i = end; i < next; ++i) {
      if (table[i] != 0) return TraceError(locator, kNotSupported, "unknown data in secure section");
    }
    at = next;
  }
  return 0;
}

}  // namespace

result_t PeProcessor::CalculateHashAndVerifyEmbeddedSignature(RangeReader& reader,
                                                              VerificationData& data) {
  ITracer* tracer = signatures_.tracer();
  const std::uint32_t verificationFlags = data.params->verificationFlags;
  std::uint64_t sourceSize = 0;
  ZUN_FORMAT_CHECK(reader.GetSize(&sourceSize), "reader.GetSize(sourceSize)", "cannot get IO size");

  bool isPe = false;
  Headers headers;
  // 312 is 64 + 248: a DOS header and 32-bit NT headers of 4 + 20 + 224 bytes. Shorter input is
  // handled as not PE, which is no error.
  if (sourceSize >= 312) {
    std::uint8_t dos[64];
    ZUN_FORMAT_CHECK(reader.LookAhead(0, dos, sizeof dos), "reader.ReadContinuous(0, sizeof(IMAGE_DOS_HEADER))",
                 "cannot read DOS header");
    ByteReader dos_fields(dos, sizeof dos);
    std::uint16_t magic = 0;
    std::uint32_t e_lfanew = 0;
    dos_fields.PeekLe16At(0, magic);
    dos_fields.PeekLe32At(60, e_lfanew);
    std::uint8_t nt[24];
    // Summed in 64 bits, so a huge e_lfanew fails the test instead of wrapping to a small offset.
    if (magic == 0x5A4D && static_cast<std::uint64_t>(e_lfanew) + 248 <= sourceSize) {
      ZUN_FORMAT_CHECK(reader.LookAhead(e_lfanew, nt, sizeof nt),
                   "reader.ReadContinuous(peHeaderOffset, (size_t)&reinterpret_cast<const volatile "
                   "char&>((((IMAGE_NT_HEADERS *)0)->OptionalHeader)))",
                   "cannot read NT headers");
      ByteReader nt_fields(nt, sizeof nt);
      std::uint32_t signature = 0;
      std::uint16_t machine = 0;
      nt_fields.PeekLe32At(0, signature);
      nt_fields.PeekLe16At(4, machine);
      if (signature == 0x00004550) {
        isPe = true;
        headers.optional_start = static_cast<std::uint64_t>(e_lfanew) + 24;
        const bool wide = machine == 0x8664;
        std::uint8_t optional[240];
        ZUN_FORMAT_CHECK(reader.LookAhead(headers.optional_start, optional, wide ? 240 : 224),
                     "GetDataDirectory(&eHeader, reader, optionalHeaderStart, dataDirectory)",
                     "cannot read optional headers");
        headers.has_directory = wide || machine == 0x014C || machine == 0x01C4;
        // Entry 4 of 8-byte entries is 32 bytes into the directories, which start at 112 in the
        // 64-bit optional header and at 96 in the 32-bit one. With e_lfanew at 128 the optional
        // header starts at 152, and the 64-bit entry is at 296.
        headers.security_entry = headers.optional_start + (wide ? 144 : 128);
        if (headers.has_directory) {
          ZUN_FORMAT_CHECK(FindCertificateTable(reader, nt, e_lfanew, sourceSize, headers),
                       "ProcessDataDirectory(dataDirectory, reader, optionalHeaderStart, sourceSize, "
                       "peHeaderOffset, &eHeader, data.params->verificationFlags, secureSection)",
                       "cannot process data directory");
        }
      }
    }
  }

  // The signature is judged first: a trusted one narrows the holder before
  // the bulk of the file passes.
  if (headers.table) {
    // Set because a table is there, before its contents are checked, and also when the flag below
    // turns verification off.
    data.flags |= data_flags::kEmbeddedSignatureFound;
    if ((verificationFlags & verification_flags::kNoEmbeddedSignature) == 0) {
      std::vector<std::uint8_t> table;
      try {
        // FindCertificateTable has held this size to the size of the file, but that can still be
        // too much to allocate.
        table.resize(headers.table_size);
      } catch (const std::bad_alloc&) {
        return results::kOutOfMemory;
      }
      ZUN_FORMAT_CHECK(reader.LookAhead(headers.table_offset, table.data(), headers.table_size),
                   "ProcessDataDirectory(dataDirectory, reader, optionalHeaderStart, sourceSize, "
                   "peHeaderOffset, &eHeader, data.params->verificationFlags, secureSection)",
                   "cannot process data directory");
      ByteView signature;
      if (result_t r = CheckCertificateTable(tracer, signatures_.locator(), table, signature); Failed(r)) {
        return r;
      }
      if (result_t r = signatures_.VerifySignedData(signature, data); Failed(r)) return r;
      // If the signature does not end up trusted, the holder is not narrowed and keeps its
      // calculators as they were.
      if ((data.flags & data_flags::kNoAuthenticodeHashes) == 0 &&
          (data.results->flags & result_flags::kTrusted) != 0) {
        ZUN_FORMAT_CHECK(reader.GetHashHolder()->SelectHashByFileHashType(data.fields.contentHash.type),
                     "reader.GetHashHolder()->SelectHashByFileHashType(data.fields.contentHash.type)",
                     "unknown hash was used in signature");
      }
    }
  }
  const bool found = (data.flags & data_flags::kEmbeddedSignatureFound) != 0;
  if (isPe) {
    // The checksum field is 4 bytes at offset 64 of the optional header. The three skips must stay
    // in this order, since the reader moves forward through the file: checksum, security entry,
    // then the table, which FindCertificateTable accepts only behind the entry.
    ZUN_FORMAT_CHECK(reader.SkipBytes(4, headers.optional_start + 64),
                 "GetDataDirectory(&eHeader, reader, optionalHeaderStart, dataDirectory)",
                 "cannot read optional headers");
    if (headers.has_directory) {
      ZUN_FORMAT_CHECK(reader.SkipBytes(8, headers.security_entry),
                   "ProcessDataDirectory(dataDirectory, reader, optionalHeaderStart, sourceSize, "
                   "peHeaderOffset, &eHeader, data.params->verificationFlags, secureSection)",
                   "cannot process data directory");
    }
  }
  // Without a signature and with catalog lookup off no digest is needed, nor is one when hashes
  // are turned off, so the bulk of the file is not read.
  if (!found && (verificationFlags & verification_flags::kNoCatalogLookup) != 0) return 0;
  if ((data.flags & data_flags::kNoAuthenticodeHashes) != 0) return 0;
  if (headers.table) {
    ZUN_FORMAT_CHECK(reader.SkipBytes(headers.table_size, headers.table_offset),
                 "ProcessDataDirectory(dataDirectory, reader, optionalHeaderStart, sourceSize, "
                 "peHeaderOffset, &eHeader, data.params->verificationFlags, secureSection)",
                 "cannot process data directory");
  }
  // The end of the stream is the expected answer.
  (void)reader.AddToHashUpToOffset(RangeReader::kEnd);
  // The digest covers a PE image padded with zeros to a multiple of 8: for 1001 bytes, 1001 & 7 is
  // 1 and 7 zeros are added; for 1000 none are.
  if (isPe && (sourceSize & 7) != 0) {
    static constexpr std::uint8_t fill[8] = {};
    ZUN_FORMAT_CHECK(reader.GetHashHolder()->Add(fill, 8 - static_cast<std::uint32_t>(sourceSize & 7), true),
                 "reader.GetHashHolder()->Add(fill, 8 - (unsigned int)(sourceSize & 7), true)",
                 "cannot add filler to hashes");
  }
  return 0;
}

}  // namespace zun::filesystem_services
