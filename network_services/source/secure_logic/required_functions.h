// Whether the binding found every OpenSSL function an object of the secure
// logic calls in its life: each creation asks before its first OpenSSL call
// and answers 0x80000042 ("Not supported") when one is missing, rather than
// running into a stub's failure half-way.
#pragma once

namespace zun::network_services::secure_logic {

// SSL_library_init, which a factory's creation runs.
bool LibraryInitFound() noexcept;
// A server's context, and the server-side sessions it makes.
bool ServerFunctionsFound() noexcept;
// A server-side session made from a server's context.
bool ServerSessionFunctionsFound() noexcept;
// A client session with its own context.
bool ClientFunctionsFound() noexcept;

}  // namespace zun::network_services::secure_logic
