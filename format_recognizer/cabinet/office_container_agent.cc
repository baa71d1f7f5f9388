/*
 * Tells a plain cabinet from three kinds of package that are cabinets underneath, in a byte range
 * or through an IO. Both Recognize overloads test the signature, wrap their input in a
 * CabinetSource, let CheckExtension walk the first entries' names, and hand its status and Finding
 * to Verdict. Verdict passes a request for more data through and turns the walk's other failures
 * into the plain cabinet answer. The source has a single buffer, so in IO mode a reader it filled
 * is good only until the next read.
 */
#include "format_recognizer/cabinet/office_container_agent.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "format_recognizer/placeholders/placeholder_agents.h"
#include "zun/rtl/byte_reader.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t kCabinet = 0x1234B771;
constexpr std::uint32_t kSignedDatabase = 0x47AD5662;
constexpr std::uint32_t kNotePackage = 0x6CBA4603;
constexpr std::uint32_t kFormTemplate = 0x90E032D2;

constexpr FormatDescriptor Row(std::uint32_t id) { return {id, 0, 4, kWholeData, 50, 100, 0}; }
constexpr FormatDescriptor kDescriptors[] = {Row(kCabinet), Row(kSignedDatabase),
                                             Row(kNotePackage), Row(kFormTemplate)};

// The bytes 4D 53 43 46 ("MSCF") read as a little-endian number, so 'M' is the lowest byte.
constexpr std::uint32_t kMscf = 0x4643534D;
constexpr std::size_t kHeaderSize = 36;
// 16 bytes of fields and a name of up to 260 bytes with its terminator.
constexpr std::size_t kEntryWindow = 277;
constexpr std::size_t kEntryFields = 16;
// Room for tag and length byte (2), four further length bytes and the 11 bytes of the identifier:
// 2 + 4 + 11 = 17.
constexpr std::size_t kSignatureWindow = 17;
constexpr std::uint32_t kMostEntries = 7;
constexpr std::uint64_t kPartialSize = 1048576;
constexpr std::uint8_t kSignedDataOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                           0xF7, 0x0D, 0x01, 0x07, 0x02};

// Compares bytes exactly, so "Section.ONE" does not end with ".one". The size test comes first
// because the subtraction would wrap for a name shorter than the ending.
bool EndsWith(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() && name.substr(name.size() - ending.size()) == ending;
}

// The cabinet as the data range or as the IO; every read lands in `buffer`
// (IO mode) or is a view of the data.
class CabinetSource {
 public:
  CabinetSource(const AgentParams& params, std::span<const std::uint8_t> data)
      : params_(params), data_(data) {}
  // When the stream cannot tell its size, `io_size_` keeps its all-ones default and ReadWindow
  // stops shortening requests. A window that crosses the end is then a short read, which ReadAt
  // refuses.
  CabinetSource(const AgentParams& params, IIO* io) : params_(params), io_(io) {
    std::uint64_t size = 0;
    if (Succeeded(io->GetSize(&size))) io_size_ = size;
  }
  const AgentParams& params() const { return params_; }
  bool io_mode() const { return io_ != nullptr; }
  std::size_t data_size() const { return data_.size(); }

  // Exactly `count` bytes at `offset` (at most a window's worth through the IO).
  result_t ReadAt(std::uint64_t offset, std::size_t count, ByteReader& out) {
    if (!io_) {
      // Written as a subtraction so that a huge offset cannot wrap. With 100 bytes of data, offset
      // 90 and count 20, 20 > 10 asks for more data.
      if (offset > data_.size() || count > data_.size() - offset) return results::kBufferTooSmall;
      out = ByteReader(data_.subspan(static_cast<std::size_t>(offset), count));
      return results::kOk;
    }
    std::size_t done = 0;
    if (result_t r = ReadIo(offset, count, done); Failed(r)) return r;
    // A stream that ends early has nothing more to give, so this is a mismatch and not the request
    // for a larger buffer that data mode makes.
    if (done != count) return results::kNotMatched;
    out = ByteReader(buffer_.data(), done);
    return results::kOk;
  }

  // Up to `count` bytes at `offset`, fewer where the data or the file ends.
  result_t ReadWindow(std::uint64_t offset, std::size_t count, ByteReader& out) {
    const std::uint64_t size = io_ ? io_size_ : data_.size();
    // Offset 250 of a 300-byte file cuts 277 to 50. At or past the end the count stays whole, so
    // ReadAt fails instead of handing out an empty window.
    if (offset < size) count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    return ReadAt(offset, count, out);
  }

 private:
  result_t ReadIo(std::uint64_t offset, std::size_t count, std::size_t& done) {
    // Keeps the read inside `buffer_`; the callers' requests are 36, 17 and at most 277 bytes.
    if (count > buffer_.size()) return results::kUnexpected;
    std::uint64_t position = 0;
    // Tested before the cast to the signed type that Seek takes, where a larger offset would turn
    // negative.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        Failed(io_->Seek(static_cast<std::uint32_t>(SeekOrigin::kBegin),
                         static_cast<std::int64_t>(offset), &position)) ||
        // A stream that takes the offset modulo 4 GiB lands elsewhere.
        position != offset)
      return results::kNotMatched;
    done = ReadUpTo(io_, buffer_.data(), static_cast<std::uint32_t>(count));
    return results::kOk;
  }

  const AgentParams& params_;
  std::span<const std::uint8_t> data_;
  IIO* io_ = nullptr;
  std::uint64_t io_size_ = ~std::uint64_t{0};
  std::array<std::uint8_t, kEntryWindow> buffer_{};
};

// The signedData block that a signed cabinet carries right after its end.
result_t CheckSignature(CabinetSource& source, std::uint64_t offset) {
  ByteReader block;
  // All 17 bytes have to be present, even when a short length form would put the identifier
  // earlier.
  if (result_t r = source.ReadAt(offset, kSignatureWindow, block); Failed(r)) return r;
  std::uint8_t tag = 0, length = 0;
  block.ReadU8(tag);
  block.ReadU8(length);
  if (tag != 0x30) return results::kNotMatched;
  // From 0x81 up, the low seven bits count the length bytes that follow: 0x82 skips 2, while 0x20
  // skips none. 0x88 skips 8 of the remaining 15, which leaves 7, too few for the identifier. The
  // length's value itself is not used.
  if (length >= 0x81 && !block.Skip(length & 0x7F)) return results::kNotMatched;
  std::span<const std::uint8_t> oid;
  if (!block.ReadBytes(sizeof kSignedDataOid, oid) ||
      !std::equal(oid.begin(), oid.end(), std::begin(kSignedDataOid)))
    return results::kNotMatched;
  return results::kOk;
}

// Filled only when CheckExtension returns kOk or kPartialOk; otherwise both fields stay zero and
// Verdict does not read them.
struct Finding {
  std::uint32_t format = 0;
  std::uint32_t confidence = 0;
};

result_t CheckExtension(CabinetSource& source, Finding& found) {
  ByteReader header;
  if (result_t r = source.ReadAt(0, kHeaderSize, header); Failed(r)) return r;
  std::uint32_t cabinet_size = 0, entry_offset = 0;
  std::uint16_t folders = 0, files = 0;
  // The results of these reads are not tested, because the highest field ends at byte 30 of the 36
  // that ReadAt has just delivered.
  header.PeekLe32At(8, cabinet_size);
  header.PeekLe32At(16, entry_offset);
  header.PeekLe16At(26, folders);
  header.PeekLe16At(28, files);
  // Held in 64 bits, so stepping past an entry near 4 GiB does not wrap back to the start.
  std::uint64_t at = entry_offset;
  const std::uint32_t limit = std::min<std::uint32_t>(files, kMostEntries);
  for (std::uint32_t index = 0; index < limit; ++index) {
    // The window is cut at the end of the data; only the name's terminator
    // has to be in what was read.
    ByteReader window;
    if (result_t r = source.ReadWindow(at, kEntryWindow, window); Failed(r)) return r;
    const auto rest = window.bytes();
    // A window of 16 bytes or fewer has no name, and starting the search at byte 16 would run past
    // its end.
    const auto terminator = rest.size() > kEntryFields
                                ? std::find(rest.begin() + kEntryFields, rest.end(), 0)
                                : rest.end();
    if (terminator == rest.end()) {
      // A full window without a terminator means the name is too long, and more data would not
      // change that. A shorter one was cut by the end of the input, so only data mode asks for
      // more.
      if (rest.size() == kEntryWindow) return results::kUnexpected;
      return source.io_mode() ? results::kNotMatched : results::kBufferTooSmall;
    }
    const std::string_view name(reinterpret_cast<const char*>(rest.data()) + kEntryFields,
                                static_cast<std::size_t>(terminator - rest.begin()) - kEntryFields);
    // The next entry starts right after the terminator: "a.txt" moves on by 16 + 5 + 1 = 22 bytes.
    at += kEntryFields + name.size() + 1;
    // The note and database endings count for the first entry only, whereas ".xsf" is looked for
    // in each entry visited.
    if (index == 0) {
      if (EndsWith(name, ".one") || EndsWith(name, ".onetoc2")) {
        found = {kNotePackage, kCertain};
        return results::kOk;
      }
      if (folders == 1 && files == 1 && (EndsWith(name, ".accdb") || EndsWith(name, ".accde"))) {
        // The cabinet's own size serves as the offset of the block, which follows the cabinet
        // directly.
        const result_t check = CheckSignature(source, cabinet_size);
        if (Succeeded(check)) {
          found = {kSignedDatabase, kCertain};
          return results::kOk;
        }
        // The block lies beyond the data at hand. With exactly 1048576 bytes and more to follow,
        // the database is reported at confidence 50; one byte less and the request for more data
        // goes back instead.
        if (check == results::kBufferTooSmall && source.params().moreDataFollows == 1 &&
            source.data_size() == kPartialSize) {
          found = {kSignedDatabase, 50};
          return kPartialOk;
        }
        return check;
      }
    }
    if (EndsWith(name, ".xsf")) {
      found = {kFormTemplate, kCertain};
      return results::kOk;
    }
  }
  return results::kNotMatched;
}

result_t Verdict(IServiceLocator* locator, const AgentParams& params, result_t status,
                 const Finding& found, IAgentVerdict** verdict) {
  if (status == results::kOk || status == kPartialOk) {
    // A package the caller does not want is not offered as a plain cabinet instead.
    if (!IsWanted(params, found.format)) return results::kNotMatched;
    if (result_t r = CreateAgentVerdict(locator, nullptr, found.format, found.confidence, verdict);
        Failed(r))
      return r;
    // Returns the original status so that kPartialOk reaches the caller together with the verdict.
    return status;
  }
  if (status == results::kBufferTooSmall) return status;
  // Whatever else went wrong, the signature did match, so the input still counts as a cabinet.
  if (!IsWanted(params, kCabinet)) return results::kNotMatched;
  return CreateAgentVerdict(locator, nullptr, kCabinet, kCertain, verdict);
}

}  // namespace

std::span<const FormatDescriptor> OfficeContainerAgent::Descriptors() noexcept { return kDescriptors; }

result_t OfficeContainerAgent::GetFormats(std::uint16_t* version, std::uint16_t* descriptor_size,
                                          std::uint32_t* count,
                                          const FormatDescriptor** table) noexcept {
  return AnnounceFormats(kDescriptors, version, descriptor_size, count, table);
}

result_t OfficeContainerAgent::Recognize(const std::uint8_t* begin, const std::uint8_t* end,
                                         const AgentParams* params,
                                         IAgentVerdict** verdict) noexcept {
  if (!params || !verdict) return results::kInvalidArgument;
  try {
    // A null or reversed range becomes an empty one, which the size test below then answers.
    const std::span<const std::uint8_t> data(
        begin, begin && end > begin ? static_cast<std::size_t>(end - begin) : 0);
    std::uint32_t signature = 0;
    if (data.size() < 4) return ShortDataAnswer(*params);
    if (!ByteReader(data).PeekLe32At(0, signature) || signature != kMscf) return results::kNotMatched;
    CabinetSource source(*params, data);
    Finding found;
    const result_t status = CheckExtension(source, found);
    return Verdict(locator(), *params, status, found, verdict);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "OfficeContainerAgent::Recognize: ");
  }
}

result_t OfficeContainerAgent::Recognize(IIO* io, const AgentParams* params,
                                         IAgentVerdict** verdict) noexcept {
  if (!io || !params || !verdict) return results::kInvalidArgument;
  try {
    std::uint8_t first[4];
    // Read without a seek first, unlike the reads of CabinetSource, which seek from the beginning.
    const std::uint32_t got = ReadUpTo(io, first, sizeof first);
    std::uint32_t signature = 0;
    if (got != sizeof first || !ByteReader(first, got).PeekLe32At(0, signature) || signature != kMscf)
      return results::kNotMatched;
    CabinetSource source(*params, io);
    Finding found;
    const result_t status = CheckExtension(source, found);
    return Verdict(locator(), *params, status, found, verdict);
  } catch (...) {
    return ResultFromCaughtException(tracer(), "OfficeContainerAgent::Recognize: ");
  }
}

}  // namespace zun::format_recognizer
