// Certificates and private keys from the DER bytes of the settings. Each
// loader throws CheckFailedException ("secure_session") for an empty or
// ill-formed range, bytes that do not decode, and bytes left after the
// object.
#pragma once

#include <vector>

#include "network_services/source/secure_logic/ssl_holders.h"
#include "zun/serialization/descriptor.h"

namespace zun::network_services::secure_logic {

// Whether `range` is a range at all: begin not after end, no end without a
// begin. The empty range {null, null} is one.
bool IsWellFormed(const ConstByteRange& range) noexcept;

CertificatePtr LoadCertificate(const ConstByteRange& der);
// Every certificate of `list`, in order; an empty list fails.
std::vector<CertificatePtr> LoadCertificates(const std::vector<ConstByteRange>& list);
// PKCS#8, or the traditional RSA, DSA or EC form.
PrivateKeyPtr LoadPrivateKey(const ConstByteRange& der);

}  // namespace zun::network_services::secure_logic
