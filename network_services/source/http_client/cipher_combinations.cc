/*
 * Turns four-byte cipher combinations into an OpenSSL cipher list and, for traces, into readable
 * text. MakeCipherList looks a combination up in the constant table kRows and takes the row's
 * cipher string. A row counts only if a probe of the loaded OpenSSL found that it selects a suite;
 * the probe covers the whole table on first need and its result is kept for the life of the
 * process. The check that the OpenSSL functions are loaded has to come before that first probe,
 * because the probe calls them without looking.
 */
#include "network_services/source/http_client/cipher_combinations.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>

#include "platform/openssl/functions.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::http_client {
namespace {

constexpr std::uint8_t kNone = 0xff;

struct Row {
  std::uint8_t key_exchange, authentication, encryption, digest;
  const char* ciphers;
};

// Searched in this order; a combination matches a row only in all four bytes.
constexpr Row kRows[] = {
    {0, 0, 0, 0, "DEFAULT"},
    {0, kNone, 0, 0, "aNULL"},
    {0, 0, kNone, 0, "eNULL"},
    {1, 1, 0, 0, "RSA"},
    {0, 1, 0, 0, "aRSA"},
    {0, 2, 0, 0, "aDSS"},
    {0, 0, 1, 0, "AES128"},
    {0, 0, 2, 0, "AES256"},
    {0, 0, 3, 0, "DES"},
    {0, 0, 4, 0, "3DES"},
    {0, 0, 5, 0, "RC4"},
    {0, 0, 0, 1, "MD5"},
    {0, 0, 0, 2, "SHA"},
    {0, 0, 0, 3, "SHA256"},
    {0, 0, 0, 4, "SHA384"},
    {1, 1, kNone, 1, "NULL-MD5"},
    {1, 1, kNone, 2, "NULL-SHA"},
    {1, 1, kNone, 3, "NULL-SHA256"},
    {1, 1, 1, 2, "AES128-SHA"},
    {1, 1, 2, 2, "AES256-SHA"},
    {1, 1, 1, 3, "AES128-SHA256"},
    {1, 1, 2, 3, "AES256-SHA256"},
    {1, 1, 5, 1, "RC4-MD5"},
    {1, 1, 5, 2, "RC4-SHA"},
};
constexpr std::size_t kRowCount = std::size(kRows);

// OpenSSL offers cipher suites without encryption only at security level 0.
constexpr char kNoEncryptionLevel[] = "@SECLEVEL=0";

// Looks for 0xff alone: a row with encryption 0, such as "RSA", leaves the choice to OpenSSL and
// does not count.
bool WithoutEncryption(const Row& row) { return row.encryption == kNone; }

// Zero is an ordinary value here, not a wildcard: {1, 1, 1, 0} finds nothing, although {1, 1, 1,
// 2} gives AES128-SHA. The returned pointer goes into kRows itself, which MakeCipherList needs to
// work out the row's index.
const Row* Find(const HttpsEncryptionInfo& c) {
  for (const Row& row : kRows) {
    if (row.key_exchange == c.KeyExchangeAlgorithmId &&
        row.authentication == c.AuthenticationAlgorithmId &&
        row.encryption == c.EncryptionAlgorithmId && row.digest == c.DigestAlgorithmId)
      return &row;
  }
  return nullptr;
}

// Names the functions that SelectsSomething calls. One added there has to be added here too, or it
// could be called through an empty pointer.
bool BindingComplete() {
  using openssl::CryptoFunctions;
  using openssl::SslFunctions;
  return openssl::AllFilled(&SslFunctions::TLS_client_method, &SslFunctions::SSL_CTX_new,
                            &SslFunctions::SSL_CTX_free, &SslFunctions::SSL_CTX_ctrl,
                            &SslFunctions::SSL_CTX_set_cipher_list,
                            &SslFunctions::SSL_CTX_set_ciphersuites, &SslFunctions::SSL_new,
                            &SslFunctions::SSL_free, &SslFunctions::SSL_get1_supported_ciphers) &&
         openssl::AllFilled(&CryptoFunctions::sk_num, &CryptoFunctions::sk_free);
}

// Whether the row selects at least one TLS 1.2 suite that a client of this
// system would offer (its security level and protocol floor applied).
bool SelectsSomething(const Row& row) {
  const auto& ssl = openssl::Ssl();
  const auto& crypto = openssl::Crypto();
  SSL_CTX* context = ssl.SSL_CTX_new(ssl.TLS_client_method());
  // Here and below, a failed step counts as selecting nothing, so the row is refused without an
  // error of its own.
  if (!context) return false;
  bool any = false;
  std::string ciphers = row.ciphers;
  // The probe has to run at the level of the final list, or a row such as NULL-SHA would select
  // nothing and be refused.
  if (WithoutEncryption(row)) ciphers += std::string(":") + kNoEncryptionLevel;
  // TLS 1.3 suites are always there and say nothing about the row.
  if (ssl.SSL_CTX_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr) == 1 &&
      ssl.SSL_CTX_set_ciphersuites(context, "") == 1 &&
      ssl.SSL_CTX_set_cipher_list(context, ciphers.c_str()) == 1) {
    if (SSL* session = ssl.SSL_new(context)) {
      // The get1 call hands over a new stack, but the ciphers in it stay OpenSSL's, so sk_free
      // releases the stack alone.
      STACK_OF(SSL_CIPHER)* supported = ssl.SSL_get1_supported_ciphers(session);
      if (supported) {
        any = crypto.sk_num(reinterpret_cast<const OPENSSL_STACK*>(supported)) > 0;
        crypto.sk_free(reinterpret_cast<OPENSSL_STACK*>(supported));
      }
      ssl.SSL_free(session);
    }
  }
  ssl.SSL_CTX_free(context);
  return any;
}

// Entry i belongs to kRows[i]. A static local is initialised once, even when several threads
// arrive together, so later changes to OpenSSL's configuration are not noticed.
const std::array<bool, kRowCount>& UsableRows() {
  static const std::array<bool, kRowCount> usable = [] {
    std::array<bool, kRowCount> rows{};
    for (std::size_t i = 0; i < kRowCount; ++i) rows[i] = SelectsSomething(kRows[i]);
    return rows;
  }();
  return usable;
}

// The cast back to eight bits makes 0xff + 1 wrap to 0. With the six digest names, 4 gives index
// 5, "SHA384", while 5 gives index 6, past the end, and so "Unk".
const char* NameOf(std::uint8_t value, std::initializer_list<const char*> names) {
  // Looked up by the value plus one: 0xff is "None", 0 "Any".
  const std::size_t index = static_cast<std::uint8_t>(value + 1);
  return index < names.size() ? names.begin()[index] : "Unk";
}

}  // namespace

// The name lists have to follow the numbering in kRows. They also name values that no row has, so
// a refused {5, 1, 1, 2} still reads {ECDHE,RSA,AES128,SHA} in the trace.
std::string CipherCombinationToString(const HttpsEncryptionInfo& c) {
  std::string text = "{";
  text += NameOf(c.KeyExchangeAlgorithmId, {"None", "Any", "RSA", "DH", "DHE", "ECDH", "ECDHE"});
  text += ',';
  text += NameOf(c.AuthenticationAlgorithmId, {"None", "Any", "RSA", "DSS"});
  text += ',';
  text += NameOf(c.EncryptionAlgorithmId, {"None", "Any", "AES128", "AES256", "DES", "DES3", "RC4"});
  text += ',';
  text += NameOf(c.DigestAlgorithmId, {"None", "Any", "MD5", "SHA", "SHA256", "SHA384"});
  text += '}';
  return text;
}

result_t MakeCipherList(const std::vector<HttpsEncryptionInfo>& combinations, ITracer* tracer,
                        std::string& list) {
  // An empty vector needs no probe and succeeds even without the binding.
  if (!combinations.empty() && !BindingComplete()) {
    ZUN_TRACE_ERROR(tracer) << "httpcli\tCipher list needs TLS functions that are not loaded";
    return results::kNotSupported;
  }
  std::string made;
  bool without_encryption = false;
  for (const HttpsEncryptionInfo& combination : combinations) {
    const Row* row = Find(combination);
    // The null test has to come first, since the subtraction needs a pointer into kRows; for {1,
    // 1, 0, 0} it gives index 3.
    if (!row || !UsableRows()[static_cast<std::size_t>(row - kRows)]) {
      ZUN_TRACE_ERROR(tracer) << "httpcli\tUnknown cipher combination: "
                              << CipherCombinationToString(combination);
      return results::kInvalidArgument;
    }
    if (!made.empty()) made += ':';
    made += row->ciphers;
    without_encryption = without_encryption || WithoutEncryption(*row);
  }
  // The directive governs the whole list, so one at the end is enough: {1, 1, 1, 2} and {1, 1,
  // 0xff, 2} give "AES128-SHA:NULL-SHA:@SECLEVEL=0".
  if (without_encryption) made += std::string(":") + kNoEncryptionLevel;
  list = std::move(made);
  ZUN_TRACE(tracer, 600) << "httpcli\tCipher list is set: " << list;
  return results::kOk;
}

}  // namespace zun::http_client
