// Finding an executable's version resource through a stream: the MZ header,
// then the PE resource tree or the NE resource table.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/version/version_query.h"
#include "zun/rtl/iio.h"

namespace zun::filesystem_services {

// The most version data the reader takes.
inline constexpr std::uint64_t kMaxVersionData = 16u << 20;

// Reads the version resource of `stream` into `block`, sized to the larger
// of 3 times the data and 2048 bytes, zero-filled behind the data; `form`
// tells its layout (NE files carry the 16-bit one). 0 with an empty block
// when a PE file has no section at its resource directory. The codes are
// those of IFileVersionInfoLoader::Load.
result_t ReadVersionResource(IIO* stream, std::uint16_t default_language,
                             std::vector<std::uint8_t>& block, platform::VersionBlockForm& form);

}  // namespace zun::filesystem_services
