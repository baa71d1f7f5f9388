// SecureSession: one TLS connection over two memory BIOs, on the client side
// (a context of its own, made from SecureClientSettings) or on the server
// side (the server's context). It keeps no state of its own beyond OpenSSL's
// but the handshake's outcome: a failed handshake's code, and on a client
// whether the server has verified, which Read and Write wait for.
#pragma once

#include "network_services/source/secure_logic/ssl_holders.h"
#include "zun/network/secure_logic.h"
#include "zun/rtl/object.h"

namespace zun::network_services::secure_logic {

class SecureSession final : public HeapObject<SecureSession, ISecureSession> {
 public:
  // The client side; throws CheckFailedException ("secure_session") for
  // settings it refuses. The settings' object is not null.
  SecureSession(const ObjectById& settings, IServiceLocator* locator);
  // The server side, on `server_context`, which the session holds a
  // reference of; `verify_peer` is the server's.
  SecureSession(SSL_CTX* server_context, IServiceLocator* locator, bool verify_peer);
  ~SecureSession();

  result_t PutNetworkInput(const ConstByteRange& input) noexcept override;
  result_t GetNetworkOutput(ByteRange* buffer) noexcept override;
  result_t Handshake() noexcept override;
  result_t Write(const ConstByteRange& plaintext) noexcept override;
  result_t Read(ByteRange* buffer) noexcept override;
  result_t Shutdown() noexcept override;

 private:
  // SSL_new on `context`, with the two memory BIOs.
  void MakeSsl(SSL_CTX* context);
  // 0 unless the peer must verify and does not.
  result_t Verdict() noexcept;
  // What Read and Write answer before they touch OpenSSL: a failed
  // handshake's code; on a client that has not verified yet, Handshake's.
  result_t Gate() noexcept;

  InterfacePtr<IServiceLocator> locator_;
  SslContextPtr own_context_;  // the client's; null on the server side
  SslPtr ssl_;                 // owns both BIOs
  BIO* input_ = nullptr;       // network bytes towards OpenSSL
  BIO* output_ = nullptr;      // network bytes from OpenSSL
  bool client_;
  bool verify_peer_;
  bool verified_ = false;   // Handshake has answered 0
  result_t failure_ = 0;    // Handshake's last failure
};

}  // namespace zun::network_services::secure_logic
