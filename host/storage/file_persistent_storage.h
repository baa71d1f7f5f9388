// The host's persistent storage: an XML file, offered to the module's
// components as IPersistentStorage (0x0eecd30a) through a service locator
// that a host adds to its root with IRootLocatorInternal::AddLocator.
//
// Built on the public headers alone: the XML storage comes from the root's
// XML storage factory (IXmlStorageFactory::CreateFromFile), and every
// storage node operation is forwarded to it, so the file is rewritten (in
// one step) on Flush. Like every storage, it is used by one thread at a
// time; the scheduler serialises its loads and saves.
#pragma once

#include "zun/rtl/iobject.h"

namespace zunhost {

// Opens (or, when missing, starts) the XML file `path` through `root` and
// stores in `*provider` a locator, with one reference for the caller, whose
// GetInterface answers IPersistentStorage and nothing else (0x80000001).
// 0x80000046 for a null argument; otherwise the failure of getting the
// factory or of opening the file, with null in `*provider`.
zun::result_t CreateFilePersistentStorage(zun::IServiceLocator* root, const char16_t* path,
                                          zun::IServiceLocator** provider);

}  // namespace zunhost
