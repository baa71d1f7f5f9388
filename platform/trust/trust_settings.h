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
//   catalog directory   /var/lib/zun/catalogs (the default), writable by
//                       root only: one signed catalog per category, each a
//                       "<category>.cat" file; a missing directory holds
//                       none.
//
// Any thread; a change is seen by the chains and checks that start after it,
// and so is a change of what lies in the directories: the trusted roots are
// read again when a file of the trust directory (or OpenSSL's default file,
// or one of its default directories' listings) is added, removed or
// rewritten. A file rewritten in place to the same size within one tick of
// the file system's clock goes unseen until the next change.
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
// An empty directory restores the default.
void SetCatalogDirectory(std::string_view directory);
std::string CatalogDirectory();

}  // namespace zun::platform
