// The computer's own name (GetComputerNameW, and GetComputerNameExW with the
// physical fully qualified DNS name).
#pragma once

#include <string>

namespace zun::platform {

// The host name as the kernel knows it (gethostname). Answers true and the
// name, or false with an empty name when the system gives none.
bool GetHostName(std::string& name) noexcept;

// The fully qualified name of this host: the canonical name that the
// resolver gives for the host's own name (getaddrinfo with AI_CANONNAME, no
// other name is ever looked up). Answers true and the name, or false with an
// empty name when the host has no name or the lookup fails. The lookup may
// take as long as the resolver does; callers cache the answer.
bool GetFullyQualifiedHostName(std::string& name) noexcept;

}  // namespace zun::platform
