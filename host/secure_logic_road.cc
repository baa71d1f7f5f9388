// TLS through the module: a throw-away self-signed pair made by `openssl req`
// in a temporary directory, a server and a client session from the secure
// logic factory, the handshake through memory and one message each way.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/steps.h"
#include "zun/network/secure_logic.h"

namespace zunhost {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A missing or unreadable file gives an empty vector, not an error. MakePair relies on this and
// treats an empty result as failure. The empty braces stand for the end-of-stream iterator.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs `openssl` with `arguments`, without a shell: the temporary
// directory's path goes in as one argument, whatever it holds. Its output
// goes to /dev/null. True when it exits with 0.
bool RunOpenssl(std::vector<std::string> arguments) {
  // By convention the first argument is the program's own name; the callers pass only what follows
  // it.
  arguments.insert(arguments.begin(), "openssl");
  std::vector<char*> argv;
  // These pointers lead into the strings of `arguments`, so the vector must not grow or change
  // from here until the spawn. Taking it by value gives this function its own writable copies.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // With standard input on /dev/null, openssl reads end of file if it asks for input there,
  // instead of waiting on the terminal of the self test.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The `p` variant searches PATH for the program. It returns the error number itself and does not
  // report through errno, hence the comparison of `spawned` with 0.
  const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal can interrupt the wait while the child is still running, so EINTR leads to another
  // try. Any other error means there is no status to judge.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The certificate and key in DER, or false.
bool MakePair(const std::string& dir, Bytes* certificate, Bytes* key) {
  const std::string base = dir + "/selftest";
  // Two runs are needed because -outform DER affects only the certificate, while req writes the
  // key as PEM; pkey then converts it. -nodes leaves the key unencrypted, so neither run asks for
  // a passphrase.
  if (!RunOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                   "-days", "1", "-subj", "/CN=zunhost-selftest", "-outform", "DER", "-out",
                   base + ".der", "-keyout", base + ".key"}) ||
      !RunOpenssl({"pkey", "-in", base + ".key", "-outform", "DER", "-out", base + ".key.der"}))
    return false;
  *certificate = ReadAll(base + ".der");
  *key = ReadAll(base + ".key.der");
  // Guards against a run that exits with 0 but leaves a file empty or unreadable.
  return !certificate->empty() && !key->empty();
}

// Moves everything `from` has for its peer into `to`.
zun::result_t Pump(zun::ISecureSession* from, zun::ISecureSession* to) {
  std::uint8_t chunk[16384];
  for (;;) {
    // The range works both ways: it goes in as the free space and comes back as the part that was
    // filled. It is set up anew in each round, since the previous call has shortened it.
    zun::ByteRange buffer{chunk, chunk + sizeof chunk};
    if (zun::result_t r = from->GetNetworkOutput(&buffer); zun::Failed(r)) return r;
    // An empty range means that `from` has nothing more to send, which is the normal way out.
    // Output larger than the 16384-byte chunk simply takes several rounds.
    if (buffer.end == buffer.begin) return zun::results::kOk;
    if (zun::result_t r = to->PutNetworkInput({buffer.begin, buffer.end}); zun::Failed(r)) return r;
  }
}

// Drives both sides in turn without a network. Both results start as kNeedMoreInput, which is
// neither 0 nor a failure, so each side is called at least once. For instance, the client's hello
// is pumped to the server in round one, the server's answer comes back, and the client can finish
// in round two while its last message lets the server finish too.
zun::result_t Handshake(zun::ISecureSession* client, zun::ISecureSession* server) {
  zun::result_t c = zun::secure_results::kNeedMoreInput, s = c;
  for (int round = 0; round < 10 && (c != 0 || s != 0); ++round) {
    // A side that has reached 0 is not called again, but Pump still runs for it, because its final
    // handshake message may be exactly what the other side is waiting for.
    if (c != 0) c = client->Handshake();
    if (zun::Failed(c)) return c;
    if (zun::result_t r = Pump(client, server); zun::Failed(r)) return r;
    if (s != 0) s = server->Handshake();
    if (zun::Failed(s)) return s;
    if (zun::result_t r = Pump(server, client); zun::Failed(r)) return r;
  }
  // Gives 0 only when both sides are done; otherwise the client's result takes precedence over the
  // server's.
  return c != 0 ? c : s;
}

// Writes `text` on `from`, reads it on `to`.
zun::result_t Send(zun::ISecureSession* from, zun::ISecureSession* to, const std::string& text) {
  if (zun::result_t r = from->Write(zun::ByteRangeOf(text)); zun::Failed(r)) return r;
  if (zun::result_t r = Pump(from, to); zun::Failed(r)) return r;
  std::uint8_t buffer[256];
  zun::ByteRange range{buffer, buffer + sizeof buffer};
  // Any result but 0 ends the exchange. One that is not a failure, such as a request for more
  // input, becomes kUnexpected, because the whole message was already pumped across. The texts
  // sent are 12 bytes long and fit the buffer easily.
  if (zun::result_t r = to->Read(&range); r != 0) return zun::Failed(r) ? r : zun::results::kUnexpected;
  if (std::string(range.begin, range.end) != text) return zun::results::kUnexpected;
  return Pump(to, from);  // what reading produced (tickets) goes back
}

}  // namespace

void SecureLogicRoad(const Module& module, HostServices& services, Steps& steps) {
  // Not const, because mkdtemp writes the chosen name into the string's own characters.
  std::string dir = (std::filesystem::temp_directory_path() / "zunhost_tls_XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    steps.Check("make a directory for the TLS pair", zun::results::kUnexpected);
    return;
  }
  Bytes certificate, key;
  // The outcome is kept and reported only after the directory is removed, so the key files
  // disappear whether or not openssl succeeded. From then on the pair exists only in the two
  // vectors.
  const bool made = MakePair(dir, &certificate, &key);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (!steps.Check("make a self-signed pair with openssl req",
                   made ? zun::results::kOk : zun::results::kNotReady))
    return;

  auto* factory = Create<zun::ISecureLogicFactory>(module, services, steps,
                                                   zun::class_ids::kSecureLogicFactory,
                                                   "create the secure logic factory (0xd7eb7d14)");
  if (!factory) return;
  // The settings refer to `certificate` and `key` through byte ranges, so both vectors must stay
  // alive and unchanged while the settings are in use.
  zun::SecureServerSettings server_settings;
  server_settings.certificateChain = {zun::ByteRangeOf(certificate)};
  server_settings.privateKey = zun::ByteRangeOf(key);
  zun::SecureClientSettings client_settings;
  // The certificate is self-signed, so it is its own issuer: the client can accept the server only
  // if this same certificate is among those it trusts.
  client_settings.trustedCertificates = {zun::ByteRangeOf(certificate)};

  zun::ISecureServer* server = nullptr;
  zun::ISecureSession* server_session = nullptr;
  zun::ISecureSession* client = nullptr;
  // Each step needs the object made by the one before, and the chain stops at the first failure.
  // Whatever was not created stays null for the release loop below.
  if (steps.Check("create a TLS server",
                  factory->CreateServer(zun::SettingsReference(server_settings), &server)) &&
      steps.Check("create a server-side session", server->CreateSession(&server_session)) &&
      steps.Check("create a client session",
                  factory->CreateClientSession(zun::SettingsReference(client_settings), &client)) &&
      steps.Check("complete the handshake through memory", Handshake(client, server_session))) {
    // Both directions are tried, each with its own text, and a failure of the first does not keep
    // the second from running.
    steps.Check("send one message to the server", Send(client, server_session, "hello server"));
    steps.Check("send one message to the client", Send(server_session, client, "hello client"));
  }
  // The sessions are released before the server that made one of them. The casts to the common
  // base are needed because the three pointers have different types.
  for (zun::IObject* object : {static_cast<zun::IObject*>(client),
                               static_cast<zun::IObject*>(server_session),
                               static_cast<zun::IObject*>(server)})
    if (object) object->Release();
  factory->Release();
  // Asked after the factory's release, when this function has given back every object it obtained
  // from the module.
  steps.Check("module may unload after the secure logic", module.can_unload());
}

}  // namespace zunhost
