// The host's environment service (IHostEnvironment, 0x6dd4bcbb), offered
// through a service locator that a host adds to its root (AddLocatorToRoot)
// or answers ids with.
//
//   "%Data%"          the data directory named to the host
//   "%Localization%"  the language of the messages' locale: LC_ALL, then
//                     LC_MESSAGES, then LANG ("de" for "de_DE.UTF-8"); "en"
//                     when none is set, or for "C" and "POSIX"
//
// Any other variable answers 0x8000004c. Values are taken when the
// service is made.
#pragma once

#include <string>

#include "zun/rtl/iobject.h"

namespace zunhost {

// Stores in `*provider` a locator, with one reference for the caller, whose
// GetInterface answers IHostEnvironment (with a reference) and nothing else
// (0x80000001). `data_directory` is UTF-8. 0x80000046 for a null argument.
zun::result_t CreateHostEnvironment(const char* data_directory, zun::IServiceLocator** provider);

// The language "%Localization%" expands to, from the process's environment.
std::string LocalizationLanguage();

}  // namespace zunhost
