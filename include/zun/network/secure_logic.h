// The secure logic (class 0xd7eb7d14): TLS endpoints that work on memory
// only. A session never touches a socket: its user hands in the bytes
// received from the peer, takes out the bytes to send to it, and moves them
// over whatever transport it has.
//
//   ISecureLogicFactory* factory;   // CreateInstance of class 0xd7eb7d14
//   factory->CreateClientSession(SettingsReference(client_settings), &session);
//   for (;;) {
//     result_t r = session->Handshake();
//     send what session->GetNetworkOutput(&buffer) gives;
//     if (r != secure_results::kNeedMoreInput) break;   // 0: done; < 0: failed
//     session->PutNetworkInput(received);
//   }
//
// A server holds one TLS context (certificate chain, key, client rules) and
// makes one session per accepted connection; a client session carries a
// context of its own. Both speak TLS 1.2 and later (TLS 1.2 only with cipher
// mode 1). A client session verifies its server against its trusted list
// alone: no host name is checked and no SNI is sent.
//
// Objects are reference-counted; a session is used by one thread at a time.
// The settings records are in zun/network/secure_settings.h.
#pragma once

#include <cstdint>

#include "zun/network/secure_settings.h"
#include "zun/rtl/iobject.h"
#include "zun/serialization/descriptor.h"

namespace zun {

namespace secure_results {
// A success code: the operation needs more bytes from the peer (through
// PutNetworkInput), or the peer's close notification has not arrived yet.
inline constexpr result_t kNeedMoreInput = 0x20010001;
// The peer has closed the TLS connection.
inline constexpr result_t kClosedByPeer = ResultCode(0x80020223);
// A TLS protocol or library error (the peer's alert, a version or cipher
// that both sides do not share, records that do not decode).
inline constexpr result_t kTlsError = ResultCode(0x80020227);
// The peer presented no certificate, or one that does not verify against
// the trusted list.
inline constexpr result_t kPeerNotVerified = ResultCode(0x80020228);
}  // namespace secure_results

// One TLS connection. Byte ranges are the caller's memory: an input range is
// only read; for GetNetworkOutput and Read the range is the buffer (begin
// and the end of its capacity) and on success its end moves to the end of
// the bytes stored. A null buffer, a range whose end lies before its begin
// (or that has an end without a begin) and a range over 0x7FFFFFFF bytes
// answer 0x80000046.
struct ISecureSession : IObject {
  static constexpr iid_t kIid = 0x096a94d7;

  // Bytes received from the peer; all are taken (0), or 0x80000041.
  virtual result_t PutNetworkInput(const ConstByteRange& input) = 0;
  // Bytes waiting to be sent to the peer, as many as fit; an empty result
  // means that nothing waits.
  virtual result_t GetNetworkOutput(ByteRange* buffer) = 0;
  // Drives the handshake: 0 once it is complete (and, on a client or on a
  // server that verifies clients, once the peer has verified), kNeedMoreInput
  // while bytes from the peer are needed, kPeerNotVerified, kTlsError.
  virtual result_t Handshake() = 0;
  // Encrypts plaintext; the records then wait for GetNetworkOutput. An empty
  // range writes nothing.
  virtual result_t Write(const ConstByteRange& plaintext) = 0;
  // Decrypts received plaintext into the buffer (0x80000044 for an empty
  // one); kNeedMoreInput when none has arrived, the buffer then unchanged;
  // kClosedByPeer after the peer's close notification.
  virtual result_t Read(ByteRange* buffer) = 0;
  // Sends this side's close notification: kNeedMoreInput until the peer's has
  // been passed in, then 0.
  //
  // A client session's Read and Write answer what Handshake answers until it
  // has answered 0, so no byte moves before the server has verified; after a
  // failed handshake Read and Write keep answering its code.
  virtual result_t Shutdown() = 0;

 protected:
  ~ISecureSession() = default;
};

struct ISecureServer : IObject {
  static constexpr iid_t kIid = 0x8147ab9f;

  // A server-side session for one accepted connection. It goes on working
  // after the server has been released.
  virtual result_t CreateSession(ISecureSession** session) = 0;

 protected:
  ~ISecureServer() = default;
};

// What CreateInstance of class 0xd7eb7d14 makes.
//
// Settings whose id is not the record's, DER that is empty where it is
// needed, that does not decode or that has bytes after its object, and a
// range with an end but no begin answer 0x80000072 before any TLS object is
// made; 0x80000042 when the OpenSSL functions they need were not found.
struct ISecureLogicFactory : IObject {
  static constexpr iid_t kIid = 0xa7f8a299;

  // `settings`: a SecureServerSettings (SettingsReference).
  virtual result_t CreateServer(const ObjectById& settings, ISecureServer** server) = 0;
  // `settings`: a SecureClientSettings.
  virtual result_t CreateClientSession(const ObjectById& settings, ISecureSession** session) = 0;

 protected:
  ~ISecureLogicFactory() = default;
};

namespace class_ids {
inline constexpr clsid_t kSecureLogicFactory = 0xd7eb7d14;
}  // namespace class_ids

}  // namespace zun
