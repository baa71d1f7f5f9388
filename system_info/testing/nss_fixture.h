// Runs a test's body under nss_wrapper: the test binary starts itself again
// for that one test, with LD_PRELOAD and account files of the test's own, so
// that NSS answers from them and the rest of the suite is unaffected.
//
//   TEST(Principals, Lookups) {
//     if (!testing::RunUnderNssWrapper(kAccounts)) return;  // the parent
//     ... the body, in the child ...
//   }
#pragma once

#include <string>

namespace zun::system_info::testing {

struct AccountFiles {
  std::string passwd;  // the lines of /etc/passwd; "@HOME@" is replaced by a home directory
  std::string group;
  std::string login_defs = "UID_MIN 1000\nUID_MAX 60000\nGID_MIN 1000\nGID_MAX 60000\n";
};

// In the parent: writes the files below a temporary system root, runs the
// current test in a child and expects it to pass; answers false. In the
// child: points the system root at those files and answers true.
bool RunUnderNssWrapper(const AccountFiles& files);

// The child's system root (its etc/ holds the account files), and a home
// directory below it for "@HOME@"-named accounts: "<root>/home/<name>".
std::string NssRoot();

}  // namespace zun::system_info::testing
