// The table and its loading, once per process.
#include "platform/curl/curl_binding.h"

#include <iterator>
#include <string>

#include "platform/module/function_table.h"
#include "platform/module/library_beside.h"
#include "platform/module/module_file.h"
#include "platform/module/module_holder.h"

namespace zun::platform {
namespace detail {

constinit CurlFunctionTable g_curl_functions{};

}  // namespace detail

namespace {

#define ZUN_CURL_FUNCTION(name) #name,
constexpr const char* kNames[] = {
#include "platform/curl/curl_functions.inc"
};
#undef ZUN_CURL_FUNCTION

static_assert(std::size(kNames) == kCurlFunctionCount);
static_assert(sizeof(CurlFunctionTable) == kCurlFunctionCount * sizeof(void*));

class CurlLibrary {
 public:
  CurlLibrary() noexcept {
    std::string directory;
    if (!GetModuleDirectory(reinterpret_cast<const void*>(&LoadCurl), directory)) directory.clear();
    if (!LoadLibraryBeside(holder_, directory, kCurlLibraryName, Residence::kResident)) {
      result_ = 126;
      return;
    }
    if (FillFunctionTable(holder_, kNames, kCurlFunctionCount, &detail::g_curl_functions) !=
        kCurlFunctionCount) {
      result_ = 127;
      return;
    }
    if (detail::g_curl_functions.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) result_ = 127;
  }
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  std::uint32_t result() const noexcept { return result_; }

 private:
  ModuleHolder holder_;
  std::uint32_t result_ = 0;
};

}  // namespace

std::uint32_t LoadCurl() noexcept {
  static const CurlLibrary library;
  return library.result();
}

}  // namespace zun::platform
