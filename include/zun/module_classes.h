// Every class id the module serves, by component, in the order the module
// asks its components.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zun/rtl/result.h"

namespace zun {

// Builds a compile-time table that pairs a readable label with the class ids belonging to one
// component. The id lists are constant arrays in `detail`, and each table row views one of them
// through a span, so walking the rows and then each row's ids visits the whole set without copying
// or allocating. Row order carries meaning, because it is the order in which components are asked.
// The table holds only labels and ids, no factories, so an entry here does not by itself make a
// class available.
struct ModuleComponent {
  const char* name;
  std::span<const clsid_t> class_ids;
};

namespace detail {
// The array length is deduced from the initializer and carried into the span, so this list yields
// a span of 11 ids and adding one needs no count changed. The arrays must keep static storage,
// since the spans only point at them.
inline constexpr clsid_t kStorageIds[] = {0x79131e29, 0x7bbedf0d, 0x66053a85, 0xa5fd79b7,
                                          0x7000ce82, 0x6df6c1d8, 0x0d08a85c, 0x624d978f,
                                          0x6332d8fd, 0x3138f78d, 0x51efb850};
inline constexpr clsid_t kSystemIds[] = {
    0x1b494082, 0x81ac2edf, 0x16fafd30, 0x45d26b24, 0x9ec3658a, 0x50bcfefb, 0xb493890b, 0xc916b7e2,
    0x3d3c6b28, 0xd175b2a3, 0x9e242d65, 0xcfc85774, 0x50346620, 0x4887d3f5, 0xd7f83506, 0x59e90960,
    0xa762e747, 0x88130f32, 0x525425f5, 0xe8a0f48b, 0xca52fe06, 0x002849bc, 0x0bd71eb0};
// A single id is still kept as an array, because the span in the table is built from an array and
// carries its length, here 1.
inline constexpr clsid_t kPSFactoryRegistryIds[] = {0x2839fb5e};
inline constexpr clsid_t kRootLocatorIds[] = {0x27c14243};
// These values repeat the three constants in `class_ids` of key_value_storage_factory.h as
// literals; nothing ties the two together at compile time, so a change must be made in both.
inline constexpr clsid_t kKeyValueStorageIds[] = {0xa126b8e4, 0xfdff45e2, 0x10594d35};
inline constexpr clsid_t kPersistentQueueIds[] = {0x6bbea5ca};
inline constexpr clsid_t kFileVersionInfoIds[] = {0x4c090ac5};
inline constexpr clsid_t kSignedCatalogToolsIds[] = {0x21c4b792};
inline constexpr clsid_t kSharedFileAccessorIds[] = {0xcfe29d72};
inline constexpr clsid_t kFileSignatureVerifierIds[] = {0x6fa1ce12};
inline constexpr clsid_t kFileMd5HasherIds[] = {0xbc40d42b};
inline constexpr clsid_t kFormatRecognizerIds[] = {0x7e38cec9};
inline constexpr clsid_t kUrlNormalizerIds[] = {0x2bceb3a9};
inline constexpr clsid_t kDnsResolverIds[] = {0xf092c894, 0xe8e3bd9c};
inline constexpr clsid_t kHttpClientIds[] = {0x69dcd555, 0x5284bbc5};
inline constexpr clsid_t kDnsCacheIds[] = {0x89a14d89, 0x6c3802c3};
inline constexpr clsid_t kTlsSessionIds[] = {0xd7eb7d14};
inline constexpr clsid_t kProxyIds[] = {0xb4cb1e28, 0x38255634};
inline constexpr clsid_t kNetworkCategoryIds[] = {0xe9117943};
inline constexpr clsid_t kNetworkInfoIds[] = {0x618fa0f7};
inline constexpr clsid_t kDnsClientIds[] = {0xeb5102dc};
inline constexpr clsid_t kMemoryMonitorIds[] = {0x13950c5e};
inline constexpr clsid_t kProfileEnumeratorIds[] = {0xf294e839, 0xf897565b};
inline constexpr clsid_t kPerformanceManagerIds[] = {0xd8990a41};
inline constexpr clsid_t kHardwareInfoIds[] = {0x87fb2816};
inline constexpr clsid_t kPackedIoIds[] = {0xf8a6f064};
// The second id, 0xb25dc118, is the metainfo table class that registers the descriptor of
// `IndexedKeyValueStorageFactorySettings`.
inline constexpr clsid_t kHardwareInfoProxyIds[] = {0x3d9491cc, 0xb25dc118};
inline constexpr clsid_t kFileIoProxyIds[] = {0x621f0cf0, 0x75dbfb2a, 0x311e10a1,
                                              0xd008f851, 0x20318c3d, 0x869ef196,
                                              0x325e6bc8, 0x119ee611, 0x025856de};
}  // namespace detail

// The count is written by hand and must follow the rows. One row too many fails to compile, but a
// count left too high compiles and adds value-initialized rows with a null `name` and an empty
// span: 29 with these 28 rows would give one such row at the end.
inline constexpr std::array<ModuleComponent, 28> kModuleComponents{{
    {"storages and serializers", detail::kStorageIds},
    {"system factory", detail::kSystemIds},
    {"proxy/stub factory registry", detail::kPSFactoryRegistryIds},
    {"root service locator", detail::kRootLocatorIds},
    {"key/value storage", detail::kKeyValueStorageIds},
    {"persistent queue", detail::kPersistentQueueIds},
    {"file version information", detail::kFileVersionInfoIds},
    {"signed catalog tools", detail::kSignedCatalogToolsIds},
    {"shared file accessor", detail::kSharedFileAccessorIds},
    {"file signature verifier", detail::kFileSignatureVerifierIds},
    {"file SHA-256 hasher", detail::kFileMd5HasherIds},
    {"format recognizer", detail::kFormatRecognizerIds},
    {"URL normalizer", detail::kUrlNormalizerIds},
    {"DNS resolver and reverse lookuper", detail::kDnsResolverIds},
    {"HTTP client factories", detail::kHttpClientIds},
    {"DNS cache", detail::kDnsCacheIds},
    {"TLS session factory", detail::kTlsSessionIds},
    {"proxy detector and proxy settings provider", detail::kProxyIds},
    {"network category listener", detail::kNetworkCategoryIds},
    {"network info provider", detail::kNetworkInfoIds},
    {"DNS client", detail::kDnsClientIds},
    {"memory monitor", detail::kMemoryMonitorIds},
    {"profile and principal enumerators", detail::kProfileEnumeratorIds},
    {"performance manager", detail::kPerformanceManagerIds},
    {"hardware information", detail::kHardwareInfoIds},
    {"packed read-only container", detail::kPackedIoIds},
    {"hardware information proxies and stubs", detail::kHardwareInfoProxyIds},
    {"file-IO proxies and stubs", detail::kFileIoProxyIds},
}};

}  // namespace zun
