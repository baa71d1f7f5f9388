// The network list manager's test seam: a connectivity query that fails,
// and a delivery to the advised connectivity sinks on the caller's thread,
// so that tests can see what their sinks do (and whether any is left
// advised) without changing the machine's links.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/netlist/network_list.h"

namespace zun::platform::testing {

// GetConnectivity answers `failure` from now on (0: computes again).
void SetConnectivityQueryFailure(HResult failure) noexcept;
// Calls ConnectivityChanged(connectivity) of every advised sink now.
void DeliverConnectivityChange(std::uint32_t connectivity) noexcept;
std::size_t AdvisedConnectivitySinks() noexcept;

}  // namespace zun::platform::testing
