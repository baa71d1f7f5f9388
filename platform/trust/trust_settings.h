// Where the certificate layer finds what it trusts, what it distrusts and the
// revocation lists it reads. Each setting is a directory whose regular files
// hold PEM certificates (or, for the CRL directory, PEM CRLs); files are read
// in name order, anything that is not PEM is skipped.
//
//   trust directory     empty (the default): OpenSSL's default locations,
//                       which SSL_CERT_FILE and SSL_CERT_DIR override and
//                       Debian's ca-certificates fills.
//   distrust directory  empty (the default): nothing is distrusted.
//   CRL directory       empty (the default): no revocation list.
//
// Any thread; a change is seen by the chains and checks that start after it.
#pragma once

#include <string>
#include <string_view>

namespace zun::platform {

void SetTrustDirectory(std::string_view directory);
std::string TrustDirectory();
void SetDistrustDirectory(std::string_view directory);
std::string DistrustDirectory();
void SetCrlDirectory(std::string_view directory);
std::string CrlDirectory();

}  // namespace zun::platform
