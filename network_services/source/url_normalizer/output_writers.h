// The writers that copy a normalized URL into the caller's string in the
// form asked for, re-encoding characters on the way and writing a numeric
// IPv4 host in dotted decimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "network_services/source/url_normalizer/urlnorm.h"
#include "zun/rtl/string.h"

namespace zun::network_services::url_normalizer {

// A host that reads as one number (decimal, octal after "0", hexadecimal
// after "0x") or as four such parts of at most 255 separated by three ".":
// the address, first octet highest.
std::optional<std::uint32_t> ParseIPv4Host(std::u16string_view host) noexcept;

// Whether the host is written right after a "scheme:", without a port, as
// digits alone (no IPv4 number): read again, "s:08" is a host and its port.
bool HostReadsAsPort(const UrlStorage& storage) noexcept;

// ASCII as it is, every other character as the "%XX" escapes of its UTF-8
// bytes.
void WriteTechnical(const UrlStorage& storage, string_t& out);
// ASCII as it is, every other character as its UTF-8 bytes.
void WriteUserFriendly(const UrlStorage& storage, string_t& out);
// Every unit as it is.
void WriteUserFriendly(const UrlStorage& storage, wstring_t& out);

}  // namespace zun::network_services::url_normalizer
