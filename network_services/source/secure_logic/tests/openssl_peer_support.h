// Test helper: `openssl s_server` started on 127.0.0.1 on a free port, and a
// TCP connection to it that pumps a session's bytes. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "zun/network/secure_logic.h"

namespace zun::network_services::secure_logic::testing {

class OpenSslServer {
 public:
  // s_server presenting `cert_pem`/`key_pem` with `extra` arguments, in its
  // line-reversing echo mode (-rev).
  OpenSslServer(const std::string& cert_pem, const std::string& key_pem,
                const std::vector<std::string>& extra = {});
  ~OpenSslServer();
  OpenSslServer(const OpenSslServer&) = delete;
  OpenSslServer& operator=(const OpenSslServer&) = delete;

  // 0 when it did not start.
  int port() const { return port_; }

 private:
  bool Start(const std::string& cert_pem, const std::string& key_pem,
             const std::vector<std::string>& extra, int port);
  void Stop();

  pid_t pid_ = -1;
  int output_ = -1;  // s_server's standard output
  int port_ = 0;
};

// `openssl s_client` connecting to 127.0.0.1:`port` with `extra` arguments,
// standard input empty (it closes once its handshake is done), standard
// output kept.
class OpenSslClient {
 public:
  OpenSslClient(int port, const std::vector<std::string>& extra);
  ~OpenSslClient();
  OpenSslClient(const OpenSslClient&) = delete;
  OpenSslClient& operator=(const OpenSslClient&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits up to 5 s for the end; what it printed.
  std::string Finish();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// A listening socket on 127.0.0.1 on a free port.
class Listener {
 public:
  Listener();
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  int port() const { return port_; }
  // The next connection within 5 s, or -1.
  int Accept();

 private:
  int socket_ = -1;
  int port_ = 0;
};

class PeerConnection {
 public:
  explicit PeerConnection(int port);
  // Takes over a connected socket (-1: none).
  static PeerConnection Adopt(int socket);
  PeerConnection(PeerConnection&& other) noexcept : socket_(other.socket_) { other.socket_ = -1; }
  ~PeerConnection();
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  bool connected() const { return socket_ >= 0; }

  // Repeats `step` (Handshake, Read or Write of the session) while it answers
  // that it needs input, sending the session's output and passing in what
  // arrives; the last answer.
  template <class Step>
  result_t Drive(ISecureSession* session, Step step) {
    result_t r = step();
    for (int round = 0; round < 100 && r == secure_results::kNeedMoreInput; ++round) {
      if (!Flush(session) || !Receive(session)) break;
      r = step();
    }
    Flush(session);
    return r;
  }
  // Sends what the session has for the peer.
  bool Flush(ISecureSession* session);
  // Waits up to 100 ms for bytes and passes them in; false when the peer has
  // closed or the session refuses them.
  bool Receive(ISecureSession* session);

 private:
  PeerConnection() = default;
  int socket_ = -1;
};

}  // namespace zun::network_services::secure_logic::testing
