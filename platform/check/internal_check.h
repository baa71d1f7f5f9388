// The internal check, as the layers of the module include it: the contract is
// the public header, defined in the host library (zun/rtl), which every image
// links.
#pragma once

#include "zun/rtl/internal_check.h"
