#include "host/objects/device_facts.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace zun::host {
namespace {

std::optional<std::string> ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  std::size_t start = 0;
  while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
  return line.substr(start);
}

std::optional<std::uint64_t> ReadNumber(const std::string& path) {
  const std::optional<std::string> line = ReadLine(path);
  if (!line || line->empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(line->c_str(), &end, 10);
  if (errno != 0 || *end != 0 || (*line)[0] == '-') return std::nullopt;
  return value;
}

bool Exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// `prefix` followed by at least one digit.
bool NumberedComponent(const std::string& component, const char* prefix) {
  const std::size_t length = std::char_traits<char>::length(prefix);
  return StartsWith(component, prefix) && component.size() > length &&
         std::isdigit(static_cast<unsigned char>(component[length]));
}

}  // namespace

std::optional<std::uint32_t> BusFromDevicePath(const std::string& path,
                                               std::optional<int> scsi_type) {
  std::vector<std::string> components;
  std::stringstream stream(path);
  for (std::string component; std::getline(stream, component, '/');) {
    if (!component.empty()) components.push_back(component);
  }
  bool usb = false, firewire = false, fibre = false, nvme = false, ata = false, scsi = false;
  for (const std::string& c : components) {
    if (NumberedComponent(c, "usb")) usb = true;
    if (NumberedComponent(c, "fw") || c == "firewire") firewire = true;
    if (StartsWith(c, "rport-")) fibre = true;
    if (NumberedComponent(c, "nvme")) nvme = true;
    if (NumberedComponent(c, "ata")) ata = true;
    if (NumberedComponent(c, "host")) scsi = true;
  }
  // The outermost transport names the bus: a SATA disk in a USB enclosure
  // is a USB disk.
  if (usb) return bus_kinds::kUsb;
  if (firewire) return bus_kinds::kIeee1394;
  if (fibre) return bus_kinds::kFibre;
  if (nvme) return bus_kinds::kNvme;
  if (ata) return scsi_type == 5 ? bus_kinds::kAtapi : bus_kinds::kAta;
  if (scsi) return bus_kinds::kScsi;
  return std::nullopt;
}

host_code_t ReadDeviceFacts(const std::string& tree, const std::string& name,
                            DeviceFacts* facts) noexcept {
  try {
    std::string device = StartsWith(name, "/dev/") ? name.substr(5) : name;
    if (device.empty() || device == "." || device == ".." || device.find('/') != std::string::npos)
      return host_codes::kInvalidArgument;
    char resolved[PATH_MAX];
    const std::string entry = tree + "/class/block/" + device;
    if (!::realpath(entry.c_str(), resolved)) return host_codes::kObjectNotFound;
    const std::string path = resolved;

    DeviceFacts found;
    found.name = device;
    found.partition = Exists(path + "/partition");
    const std::string disk_path = found.partition ? Parent(path) : path;
    found.disk = LastComponent(disk_path);
    // Sizes are counted in 512-byte sectors whatever the block size.
    found.size_bytes = ReadNumber(path + "/size").value_or(0) * 512;
    if (auto size = ReadNumber(disk_path + "/queue/logical_block_size");
        size && *size > 0 && *size <= UINT32_MAX)
      found.logical_block_size = static_cast<std::uint32_t>(*size);
    found.removable = ReadNumber(disk_path + "/removable").value_or(0) != 0;
    found.model = ReadLine(disk_path + "/device/model").value_or("");
    std::optional<int> type;
    if (auto t = ReadNumber(disk_path + "/device/type"); t && *t < 32) type = static_cast<int>(*t);
    found.bus = BusFromDevicePath(disk_path, type);
    *facts = std::move(found);
    return host_codes::kOk;
  } catch (...) {
    return results::kOutOfMemory;
  }
}

}  // namespace zun::host
