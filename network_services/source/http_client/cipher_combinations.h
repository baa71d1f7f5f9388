// A client's TLS cipher combinations as the cipher list that its requests
// hand to libcurl.
//
// Only the combinations of the table in cipher_combinations.cc are known.
// Each row is also tried once on a scratch TLS context of this system's
// OpenSSL, at its security level and for TLS 1.2 at least: a row that
// selects nothing there (DES, RC4, DSS, anonymous key exchange, MD5 on
// OpenSSL 3) is refused like an unknown combination rather than handed to
// libcurl, which would fail every handshake. The rows without encryption
// (eNULL, NULL-*) are a caller's explicit choice: they are kept, and the list
// then ends in "@SECLEVEL=0", without which OpenSSL never offers them; such
// a connection is not confidential.
#pragma once

#include <string>
#include <vector>

#include "zun/network/http_records.h"
#include "zun/rtl/result.h"
#include "zun/rtl/trace.h"

namespace zun::http_client {

// The list for `combinations`, in their order, into `list` (an empty vector
// gives an empty list), traced at level 600. 0x80000046 for an unknown or
// unusable combination (traced at 300 with its text form), 0x80000042 when
// the binding lacks a TLS function; `list` is then untouched.
result_t MakeCipherList(const std::vector<HttpsEncryptionInfo>& combinations, ITracer* tracer,
                        std::string& list);

// "{RSA,RSA,None,SHA}": the four bytes by name, 0 "Any", 0xff "None", an
// unknown value "Unk".
std::string CipherCombinationToString(const HttpsEncryptionInfo& combination);

}  // namespace zun::http_client
