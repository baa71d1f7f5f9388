// The tables, what each entry is, and their loading at module load.
#include "platform/openssl/functions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/openssl/binding_testing.h"
#include "platform/openssl/forwarders.h"
#include "platform/openssl/stubs.h"
#include "platform/check/internal_check.h"
#include "platform/module/library_beside.h"
#include "platform/module/module_file.h"
#include "platform/module/module_holder.h"

namespace zun::openssl {
namespace detail {
namespace {

// clang keeps noreturn in a function's type, which the stubs' patterns do
// not match: the one such entry gets a stub of that type.
#if defined(__clang__)
}  // namespace
template <>
struct Stub<decltype(&::OPENSSL_die)> {
  __attribute__((noreturn)) static void Call(const char*, const char*, int) noexcept { std::abort(); }
};
namespace {
#endif

// ---- The empty tables: every entry its stub ----

#define ZUN_OPENSSL_FUNCTION(name) &Stub<decltype(&::name)>::Call,
#define ZUN_OPENSSL_FAILING(name, value) &Stub<decltype(&::name), value>::Call,
#define ZUN_OPENSSL_SUCCESSOR(name, newer) &Stub<decltype(&::newer)>::Call,
#define ZUN_OPENSSL_ADAPTED(name, ...) \
  &Stub<decltype(&adapters::name::Call) __VA_OPT__(, ) __VA_ARGS__>::Call,
#define ZUN_OPENSSL_ABSENT(name) &Stub<AbsentFunction>::Call,

constexpr CryptoFunctions kEmptyCrypto = {
#include "platform/openssl/crypto_functions.inc"
};
constexpr SslFunctions kEmptySsl = {
#include "platform/openssl/ssl_functions.inc"
};

#undef ZUN_OPENSSL_FUNCTION
#undef ZUN_OPENSSL_FAILING
#undef ZUN_OPENSSL_SUCCESSOR
#undef ZUN_OPENSSL_ADAPTED
#undef ZUN_OPENSSL_ABSENT

// ---- What each entry is ----

struct Row {
  const char* name;
  const char* successor;  // looked up when `name` is missing; may be null
  EntryKind kind;
  std::size_t offset;
  // Adapters: whether what they call was found, and how they are installed.
  bool (*ready)() noexcept;
  void (*install)() noexcept;
};

#define ZUN_OPENSSL_FUNCTION(name) \
  {#name, nullptr, EntryKind::kFunction, offsetof(ZUN_TABLE, name), nullptr, nullptr},
#define ZUN_OPENSSL_FAILING(name, value) ZUN_OPENSSL_FUNCTION(name)
#define ZUN_OPENSSL_SUCCESSOR(name, newer) \
  {#name, #newer, EntryKind::kSuccessor, offsetof(ZUN_TABLE, name), nullptr, nullptr},
#define ZUN_OPENSSL_ADAPTED(name, ...)                                                   \
  {#name,                                                                                \
   nullptr,                                                                              \
   EntryKind::kAdapted,                                                                  \
   offsetof(ZUN_TABLE, name),                                                            \
   &adapters::name::Ready,                                                               \
   []() noexcept { ZUN_TABLE_OBJECT.name = &adapters::name::Call; }},
#define ZUN_OPENSSL_ABSENT(name) \
  {#name, nullptr, EntryKind::kAbsent, offsetof(ZUN_TABLE, name), nullptr, nullptr},

#define ZUN_TABLE CryptoFunctions
#define ZUN_TABLE_OBJECT g_crypto
constexpr Row kCryptoRows[] = {
#include "platform/openssl/crypto_functions.inc"
};
#undef ZUN_TABLE
#undef ZUN_TABLE_OBJECT
#define ZUN_TABLE SslFunctions
#define ZUN_TABLE_OBJECT g_ssl
constexpr Row kSslRows[] = {
#include "platform/openssl/ssl_functions.inc"
};
#undef ZUN_TABLE
#undef ZUN_TABLE_OBJECT

#undef ZUN_OPENSSL_FUNCTION
#undef ZUN_OPENSSL_FAILING
#undef ZUN_OPENSSL_SUCCESSOR
#undef ZUN_OPENSSL_ADAPTED
#undef ZUN_OPENSSL_ABSENT

constexpr std::size_t kCryptoCount = std::size(kCryptoRows);
constexpr std::size_t kSslCount = std::size(kSslRows);
static_assert(sizeof(CryptoFunctions) == kCryptoCount * sizeof(AbsentFunction));
static_assert(sizeof(SslFunctions) == kSslCount * sizeof(AbsentFunction));

// ---- One report site per listed name: its line in the list ----

#define ZUN_OPENSSL_FUNCTION(name) {__FILE__, __LINE__},
#define ZUN_OPENSSL_FAILING(name, value) {__FILE__, __LINE__},
#define ZUN_OPENSSL_SUCCESSOR(name, newer) {__FILE__, __LINE__},
#define ZUN_OPENSSL_ADAPTED(name, ...) {__FILE__, __LINE__},
#define ZUN_OPENSSL_ABSENT(name) {__FILE__, __LINE__},
constinit platform::CheckSite g_crypto_sites[] = {
#include "platform/openssl/crypto_functions.inc"
};
constinit platform::CheckSite g_ssl_sites[] = {
#include "platform/openssl/ssl_functions.inc"
};
#undef ZUN_OPENSSL_FUNCTION
#undef ZUN_OPENSSL_FAILING
#undef ZUN_OPENSSL_SUCCESSOR
#undef ZUN_OPENSSL_ADAPTED
#undef ZUN_OPENSSL_ABSENT

constinit bool g_crypto_filled[kCryptoCount] = {};
constinit bool g_ssl_filled[kSslCount] = {};

// ---- One library ----

struct LibrarySpec {
  const char* soname;
  const Row* rows;
  std::size_t count;
  void* table;
  const void* empty_table;
  bool* filled;
  platform::CheckSite* name_sites;
  // Once each for this library: its own directory not found; not opened.
  platform::CheckSite directory_site;
  platform::CheckSite open_site;
};

void Store(const LibrarySpec& spec, const Row& row, void* address) noexcept {
  // Every entry is a function pointer with the representation of void*.
  std::memcpy(static_cast<char*>(spec.table) + row.offset, &address, sizeof address);
}

void Load(LibrarySpec& spec, platform::ModuleHolder& holder) noexcept {
  std::string directory;
  // Any address inside the module finds its file.
  if (!platform::GetModuleDirectory(reinterpret_cast<const void*>(&openssl::SSLeay), directory))
    platform::RaiseInternalCheck(spec.directory_site);
  if (!platform::LoadLibraryBeside(holder, directory, spec.soname)) {
    // One report for the library; its names are not reported one by one.
    platform::RaiseInternalCheck(spec.open_site);
    return;
  }
  for (std::size_t i = 0; i < spec.count; ++i) {
    const Row& row = spec.rows[i];
    if (row.kind == EntryKind::kAdapted || row.kind == EntryKind::kAbsent) continue;
    void* address = holder.Symbol(row.name);
    if (!address && row.successor) address = holder.Symbol(row.successor);
    if (!address) {
      platform::RaiseInternalCheck(spec.name_sites[i]);
      continue;
    }
    Store(spec, row, address);
    spec.filled[i] = true;
  }
  // Adapters last: they call entries of either table.
}

void InstallAdapters(const LibrarySpec& spec) noexcept {
  for (std::size_t i = 0; i < spec.count; ++i) {
    const Row& row = spec.rows[i];
    if (row.kind != EntryKind::kAdapted || !row.ready()) continue;
    row.install();
    spec.filled[i] = true;
  }
}

void Empty(const LibrarySpec& spec, std::size_t table_size) noexcept {
  std::memcpy(spec.table, spec.empty_table, table_size);
  std::fill(spec.filled, spec.filled + spec.count, false);
}

constinit LibrarySpec g_crypto_spec{
    "libcrypto.so.3", kCryptoRows,     kCryptoCount,     &g_crypto,       &kEmptyCrypto,
    g_crypto_filled,  g_crypto_sites,  {__FILE__, __LINE__}, {__FILE__, __LINE__}};
constinit LibrarySpec g_ssl_spec{
    "libssl.so.3", kSslRows,     kSslCount,     &g_ssl,       &kEmptySsl,
    g_ssl_filled,  g_ssl_sites,  {__FILE__, __LINE__}, {__FILE__, __LINE__}};

// The two libraries for the life of the module: loaded crypto first (the TLS
// library needs it), released in the reverse order.
class Libraries {
 public:
  Libraries() noexcept {
    Load(g_crypto_spec, crypto_);
    Load(g_ssl_spec, ssl_);
    InstallAdapters(g_crypto_spec);
    InstallAdapters(g_ssl_spec);
  }
  ~Libraries() {
    // Nothing of the module calls OpenSSL any more; a late call meets a stub
    // rather than an unmapped library.
    Empty(g_ssl_spec, sizeof(SslFunctions));
    const bool ssl_released = ssl_.Release();
    Empty(g_crypto_spec, sizeof(CryptoFunctions));
    const bool crypto_released = crypto_.Release();
    if (!ssl_released || !crypto_released) ZUN_INTERNAL_CHECK_FAILED();
  }
  Libraries(const Libraries&) = delete;
  Libraries& operator=(const Libraries&) = delete;

 private:
  platform::ModuleHolder crypto_;
  platform::ModuleHolder ssl_;
};

const LibrarySpec& SpecOf(Library library) noexcept {
  return library == Library::kCrypto ? g_crypto_spec : g_ssl_spec;
}

}  // namespace

constinit CryptoFunctions g_crypto = kEmptyCrypto;
constinit SslFunctions g_ssl = kEmptySsl;

bool CryptoFilled(std::size_t offset) noexcept {
  return g_crypto_filled[offset / sizeof(AbsentFunction)];
}
bool SslFilled(std::size_t offset) noexcept {
  return g_ssl_filled[offset / sizeof(AbsentFunction)];
}

namespace {
// Constructed during the module's load-time initialisation: the tables are
// constant-initialised with stubs, so nothing that runs earlier meets null.
Libraries g_libraries;
}  // namespace

}  // namespace detail

std::size_t EntryCount(Library library) noexcept { return detail::SpecOf(library).count; }

EntryInfo Entry(Library library, std::size_t index) noexcept {
  const detail::LibrarySpec& spec = detail::SpecOf(library);
  if (index >= spec.count) return {nullptr, nullptr, EntryKind::kAbsent, false};
  const detail::Row& row = spec.rows[index];
  return {row.name, row.successor, row.kind, spec.filled[index]};
}

namespace testing {

ScopedEmptyEntries::ScopedEmptyEntries() noexcept
    : crypto_(detail::g_crypto), ssl_(detail::g_ssl) {
  std::copy(std::begin(detail::g_crypto_filled), std::end(detail::g_crypto_filled),
            crypto_filled_);
  std::copy(std::begin(detail::g_ssl_filled), std::end(detail::g_ssl_filled), ssl_filled_);
}

ScopedEmptyEntries::ScopedEmptyEntries(Library library) noexcept : ScopedEmptyEntries() {
  const detail::LibrarySpec& spec = detail::SpecOf(library);
  detail::Empty(spec, library == Library::kCrypto ? sizeof(CryptoFunctions) : sizeof(SslFunctions));
}

ScopedEmptyEntries::~ScopedEmptyEntries() {
  detail::g_crypto = crypto_;
  detail::g_ssl = ssl_;
  std::copy(std::begin(crypto_filled_), std::end(crypto_filled_), detail::g_crypto_filled);
  std::copy(std::begin(ssl_filled_), std::end(ssl_filled_), detail::g_ssl_filled);
}

void ScopedEmptyEntries::EmptyEntry(Library library, std::size_t offset) noexcept {
  const detail::LibrarySpec& spec = detail::SpecOf(library);
  std::memcpy(static_cast<char*>(spec.table) + offset,
              static_cast<const char*>(spec.empty_table) + offset, sizeof(AbsentFunction));
  spec.filled[offset / sizeof(AbsentFunction)] = false;
}

}  // namespace testing
}  // namespace zun::openssl
