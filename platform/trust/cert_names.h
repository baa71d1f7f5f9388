// Certificate names as text (CertGetNameStringW, CertNameToStrW).
//
//   simple display (4)  the first of commonName, organizationalUnitName,
//                       organizationName, emailAddress of the name;
//   attribute (3)       the first value of the attribute whose dotted OID
//                       `typePara` names (a zero-terminated char string);
//   RDN (2)             the whole name in the X.500 form of `*typePara`
//                       (kCertX500NameStr, with kCertNameStrReverseFlag the
//                       last RDN first): "CN=Signer, O=Example, C=DE";
//                       values of one RDN joined by " + ", a value with
//                       , + = " < > # ; a line break or outer blanks in
//                       quotes (inner quotes doubled); unknown attributes as
//                       "OID.1.2.3".
// kCertNameIssuerFlag reads the issuer's name instead of the subject's.
//
// Both answer the size of the text in characters with its terminating zero
// (1 for an empty text) and, when `name` and `size` are given, write as much
// of it as fits, always terminated. A name that cannot be read is empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/trust/cert_context.h"

namespace zun::platform {

inline constexpr std::uint32_t kCertNameRdnType = 2;
inline constexpr std::uint32_t kCertNameAttrType = 3;
inline constexpr std::uint32_t kCertNameSimpleDisplayType = 4;
inline constexpr std::uint32_t kCertNameIssuerFlag = 0x1;

inline constexpr std::uint32_t kCertX500NameStr = 3;
inline constexpr std::uint32_t kCertNameStrReverseFlag = 0x2000000;

std::uint32_t CertGetNameStringW(const CertContext* context, std::uint32_t type,
                                 std::uint32_t flags, const void* typePara, char16_t* name,
                                 std::uint32_t size) noexcept;

// The same X.500 text of a DER Name (`strType` as for the RDN type).
std::uint32_t CertNameToStrW(std::uint32_t encoding, const std::uint8_t* encodedName,
                             std::size_t encodedSize, std::uint32_t strType, char16_t* text,
                             std::uint32_t size) noexcept;

}  // namespace zun::platform
