#include "host/objects/device_object.h"

#include "host/objects/device_facts.h"

#include <new>
#include "zun/rtl/platform_path.h"

namespace zun::host {
namespace {

using Rule = PropertyTable::Rule;

constexpr std::uint32_t kTracksPerCylinder = 255;
constexpr std::uint32_t kSectorsPerTrack = 63;

// The tree's texts are UTF-8 (a stray byte becomes a lone surrogate).
std::u16string Wide(const std::string& text) {
  wstring_t wide;
  if (Failed(FromPlatformName(text, wide))) throw std::bad_alloc();
  return std::u16string(wide.view());
}

}  // namespace

DeviceObject::DeviceObject(ObjectCounters& counters, std::string tree)
    : counters_(counters), tree_(std::move(tree)) {
  PropertyTable& table = properties();
  table.Define(properties::kFullName, HostValueType::kString, Rule::kConfiguration);
  table.Define(properties::kDeviceKind, HostValueType::kUInt32, Rule::kConfiguration);
  table.Define(properties::kAccessMode, HostValueType::kUInt32, Rule::kConfiguration);
  table.Define(properties::kCloseRequested, HostValueType::kBool, Rule::kAnyTime);
  table.Define(properties::kName, HostValueType::kString, Rule::kReport);
  table.Define(properties::kBusKind, HostValueType::kUInt32, Rule::kReport);
  table.Define(properties::kSizeInBytes, HostValueType::kUInt64, Rule::kReport);
  table.Define(properties::kCylinders, HostValueType::kUInt64, Rule::kReport);
  table.Define(properties::kTracksPerCylinder, HostValueType::kUInt32, Rule::kReport);
  table.Define(properties::kSectorsPerTrack, HostValueType::kUInt32, Rule::kReport);
  table.Define(properties::kBytesPerSector, HostValueType::kUInt32, Rule::kReport);
  table.Define(properties::kRemovable, HostValueType::kUInt32, Rule::kReport);
  table.Define(properties::kModel, HostValueType::kString, Rule::kReport);
  table.PutNumber(properties::kDeviceKind, device_kinds::kNamedDevice);
  table.PutNumber(properties::kAccessMode, 0);
  table.PutNumber(properties::kCloseRequested, 0);
}

host_code_t DeviceObject::sysCreateObjectDone() noexcept {
  if (finished()) return results::kInvalidState;
  try {
    PropertyTable& table = properties();
    const std::u16string& full_name = table.Text(properties::kFullName);
    std::string name;
    if (Failed(ToPlatformPath(full_name, name))) return host_codes::kInvalidArgument;
    const auto kind = table.Number(properties::kDeviceKind);
    if (kind != device_kinds::kNamedDevice && kind != device_kinds::kPhysicalDisk)
      return host_codes::kInvalidArgument;
    DeviceFacts facts;
    if (host_code_t code = ReadDeviceFacts(tree_, name, &facts); code != host_codes::kOk)
      return code;
    if (kind == device_kinds::kPhysicalDisk && facts.partition) {
      if (host_code_t code = ReadDeviceFacts(tree_, facts.disk, &facts); code != host_codes::kOk)
        return code;
    }
    table.PutText(properties::kName, Wide(facts.name));
    table.PutText(properties::kFullName, Wide("/dev/" + facts.name));
    if (facts.bus) table.PutNumber(properties::kBusKind, *facts.bus);
    table.PutNumber(properties::kSizeInBytes, facts.size_bytes);
    const std::uint64_t cylinder =
        std::uint64_t{kTracksPerCylinder} * kSectorsPerTrack * facts.logical_block_size;
    table.PutNumber(properties::kCylinders, facts.size_bytes / cylinder);
    table.PutNumber(properties::kTracksPerCylinder, kTracksPerCylinder);
    table.PutNumber(properties::kSectorsPerTrack, kSectorsPerTrack);
    table.PutNumber(properties::kBytesPerSector, facts.logical_block_size);
    table.PutNumber(properties::kRemovable, facts.removable ? 1 : 0);
    table.PutText(properties::kModel, Wide(facts.model));
    set_finished();
    return host_codes::kExisted;
  } catch (...) {
    return results::kOutOfMemory;
  }
}

host_code_t DeviceObject::Close() noexcept {
  counters_.closed.fetch_add(1, std::memory_order_relaxed);
  delete this;
  return host_codes::kOk;
}

host_code_t DeviceObject::SeekRead(std::uint64_t, void*, std::uint32_t,
                                   std::uint32_t* done) noexcept {
  if (done) *done = 0;
  return finished() ? results::kNotSupported : host_codes::kNotReady;
}

host_code_t DeviceObject::SeekWrite(std::uint64_t, const void*, std::uint32_t,
                                    std::uint32_t* done) noexcept {
  if (done) *done = 0;
  return finished() ? results::kNotSupported : host_codes::kNotReady;
}

host_code_t DeviceObject::GetSize(std::uint64_t*, std::uint32_t) noexcept {
  return finished() ? results::kNotSupported : host_codes::kNotReady;
}

host_code_t DeviceObject::SetSize(std::uint64_t) noexcept {
  return finished() ? results::kNotSupported : host_codes::kNotReady;
}

host_code_t DeviceObject::Flush() noexcept {
  return finished() ? results::kNotSupported : host_codes::kNotReady;
}

}  // namespace zun::host
