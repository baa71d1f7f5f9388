// The libcurl binding: libcurl's functions, looked up by name the first time
// a transfer needs them, in one process-wide table that every libcurl call
// of the module goes through. Nothing of the module links libcurl.
//
//   if (const std::uint32_t r = LoadCurl(); r != 0) return r;
//   CURL* easy = Curl().curl_easy_init();
//
// The prototypes come from the system header (Debian libcurl4-openssl-dev).
// The library is libcurl.so.4, from the module's own directory when the
// planting rule of platform/module allows it, otherwise by soname. It is
// loaded on first use rather than with the module, because Debian's libcurl
// brings libldap and GnuTLS, which a host that never fetches must not carry;
// once loaded it stays in the process (their thread-local storage must
// outlive every thread that touched it). curl_global_init runs once, with
// the load.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>

namespace zun::platform {

inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

#define ZUN_CURL_FUNCTION(name) decltype(&::name) name = nullptr;
struct CurlFunctionTable {
#include "platform/curl/curl_functions.inc"
};
#undef ZUN_CURL_FUNCTION

inline constexpr std::size_t kCurlFunctionCount = sizeof(CurlFunctionTable) / sizeof(void (*)());

namespace detail {
extern constinit CurlFunctionTable g_curl_functions;
}  // namespace detail

// Loads the library and fills the table the first time it is called (any
// number of threads; the others wait for the first). Answers 0; 126 (module
// not found) when the library cannot be loaded; 127 (procedure not found)
// when a function of the table is missing or its global initialisation
// failed.
std::uint32_t LoadCurl() noexcept;

// The table; read it only after LoadCurl answered 0.
inline const CurlFunctionTable& Curl() noexcept { return detail::g_curl_functions; }

}  // namespace zun::platform
