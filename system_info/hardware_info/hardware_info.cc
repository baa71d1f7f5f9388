/*
 * Answers three identity questions about the machine: the SID of the account named after the
 * computer, the serial of the disk behind a path, and the product and serial of the base board.
 * Each method refuses null pointers first and then runs its body inside Guarded. Results are built
 * in locals and assigned at the end, so an earlier failure leaves the caller's string as it was.
 * The disk's raw text passes through NormalizeSerialNumber before it is handed out.
 */
#include "system_info/hardware_info/hardware_info.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/accounts/account_lookup.h"
#include "platform/base_board/base_board.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/storage_device/storage_device.h"
#include "system_info/hardware_info/serial_number.h"
#include "zun/rtl/platform_path.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/win32_result.h"

namespace zun::system_info {
namespace {

constexpr std::uint32_t kComputerNameSize = 16;
constexpr std::uint32_t kDescriptorSize = 4096;
constexpr std::size_t kSerialOffsetAt = 24;

// Has to run before another platform call can replace the stored error code.
result_t LastError() noexcept { return ResultFromWin32Error(platform::GetLastError()); }

// Folds ASCII letters only: 'N' (78) becomes 'n' (110), and bytes outside A to Z compare as they
// are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

result_t HardwareInfo::GetMachineSid(string_t* sid) noexcept {
  if (!sid) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    char16_t computer[kComputerNameSize];
    std::uint32_t computer_size = kComputerNameSize;
    if (!platform::GetComputerNameW(computer, &computer_size)) return LastError();
    std::uint8_t identifier[platform::kMaxSidSize];
    std::vector<char16_t> domain;
    // At most two lookups. The first offers no room for the domain name, and its failure reports
    // the length needed in domain_size; the second runs with a buffer of that size. Both sizes are
    // set anew on each pass because the call may overwrite them.
    for (int attempt = 0;; ++attempt) {
      std::uint32_t sid_size = sizeof identifier;
      auto domain_size = static_cast<std::uint32_t>(domain.size());
      std::uint32_t use = 0;
      if (platform::LookupAccountNameW(computer, identifier, &sid_size,
                                       domain.empty() ? nullptr : domain.data(), &domain_size,
                                       &use))
        break;
      if (attempt == 1 || platform::GetLastError() != platform::kErrorInsufficientBuffer ||
          domain_size == 0)
        return LastError();
      domain.resize(domain_size);
    }
    std::string text;
    if (!platform::ConvertSidToStringSid(
            platform::SidBytes(identifier, platform::GetLengthSid({identifier, sizeof identifier})),
            text))
      return LastError();
    sid->assign(text);
    return results::kOk;
  });
}

result_t HardwareInfo::GetPhysicalDriveSerial(const char16_t* drive, string_t* serial) noexcept {
  if (!drive || !serial) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    std::string path;
    if (const result_t r = ToPlatformPath(drive, path); Failed(r)) return r;
    // The drive type is asked of a root path, which ends in a backslash; the volume query below
    // takes the path without it.
    if (platform::GetDriveType(path + "\\") != platform::kDriveFixed)
      return results::kInvalidArgument;
    std::uint32_t disk = 0xFFFFFFFF;
    if (!platform::GetVolumeDiskNumber(path, &disk)) return LastError();
    // Starts as zeros, so bytes the query does not fill read as zero.
    std::vector<std::uint8_t> descriptor(kDescriptorSize, 0);
    if (!platform::QueryStorageDeviceDescriptor(disk, descriptor.data(), kDescriptorSize))
      return LastError();
    std::uint32_t offset = 0;
    // The offset is stored with its low byte first, so it is gathered from the highest byte down:
    // 2C 01 00 00 gives 0x12C, or 300.
    for (int i = 3; i >= 0; --i) offset = offset << 8 | descriptor[kSerialOffsetAt + i];
    // An offset equal to the buffer size passes: room is then 0 and the text empty, which ends in
    // kNotFound below.
    if (offset > kDescriptorSize) return results::kNotFound;
    // The text ends at its zero or at the end of the buffer, never beyond.
    const auto* begin = reinterpret_cast<const char*>(descriptor.data()) + offset;
    const std::size_t room = kDescriptorSize - offset;
    const std::string_view text(begin, strnlen(begin, room));
    std::string normalized;
    NormalizeSerialNumber(text, normalized);
    serial->assign(normalized);
    // The empty text has already been assigned here, so this kNotFound comes with an empty string.
    return normalized.empty() ? results::kNotFound : results::kOk;
  });
}

result_t HardwareInfo::GetBaseBoardId(string_t* id) noexcept {
  if (!id) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&]() -> result_t {
    std::string product;
    std::string serial;
    if (!platform::ReadBaseBoard(product, serial) || product.empty() || serial.empty())
      return results::kUnspecified;
    // A serial of "None" in any letter case counts as no identity at all, even though the product
    // is known. Otherwise the two are joined without a separator.
    const std::string text = EqualsIgnoringCase(serial, "None") ? std::string() : product + serial;
    id->assign(text);
    return text.empty() ? results::kNotFound : results::kOk;
  });
}

result_t GetHardwareInfoFactory(IServiceLocator*, clsid_t class_id,
                                IObjectFactory** factory) noexcept {
  return GetFactoryOf<HardwareInfo>(class_id, factory);
}

}  // namespace zun::system_info
