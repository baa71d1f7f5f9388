// The pieces a server's context and a client session's context share. Each
// throws CheckFailedException ("secure_session") when OpenSSL refuses.
#pragma once

#include <cstdint>
#include <vector>

#include "network_services/source/secure_logic/ssl_holders.h"

namespace zun::network_services::secure_logic {

// Cipher mode 1's list: "NULL-SHA" needs security level 0, and exists in
// TLS 1.2 and earlier only.
inline constexpr char kNullShaCipherList[] = "NULL-SHA@SECLEVEL=0";

// A context on `method` (TLS_server_method or TLS_client_method) that speaks
// TLS 1.2 and later: OpenSSL 3 refuses older versions at its default
// security level anyway, and they are not safe.
SslContextPtr NewContext(const SSL_METHOD* method);

// Adds each certificate to the context's verification store.
void AddTrusted(SSL_CTX* context, const std::vector<CertificatePtr>& certificates);

// Adds the certificates after the first of `chain` to the chain the context
// sends with its certificate; the context takes them over.
void AddExtraChain(SSL_CTX* context, std::vector<CertificatePtr>& chain);

}  // namespace zun::network_services::secure_logic
