/*
 * Raises the "resolver" RuntimeError; a short packet's 625 shows in traces as "resolver(625)".
 */
#include "network_services/source/dns/dns_client/resolver_error.h"

#include "zun/rtl/exception.h"

namespace zun::network_services::dns {

void ThrowResolverError(int line) { throw RuntimeError("resolver", line); }

}  // namespace zun::network_services::dns
