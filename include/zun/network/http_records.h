// The records of the HTTP client: request and response parameters, header
// items, a request's progress, a TLS cipher combination, the proxy the client
// goes through and the two kinds of proxy authorization. The descriptors of
// all but the progress and the cipher combination are registered by the
// module metainfo table (class 0xb25dc118); those two are handed to the
// client directly.
//
// An authorization or parameters field holds an object of the named record
// or of a record derived from it (AnyObjectPtr: copying a record copies that
// object too).
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/string.h"
#include "zun/serialization/any_object.h"
#include "zun/serialization/describe.h"

namespace zun {

struct HttpHeaderItem {
  string_t Name;
  string_t Value;
};

// The common base of the proxy authorizations; which one a request carries
// decides between basic and NTLM authentication.
struct HttpAuthorizationSettings {
  virtual ~HttpAuthorizationSettings() = default;
};

struct HttpProxyBasicAuthorization : HttpAuthorizationSettings {
  string_t UserName;
  string_t Password;
};

struct HttpProxyNtlmAuthorization : HttpAuthorizationSettings {
  wstring_t UserName;
  wstring_t DomainName;
  wstring_t Password;
};

struct HttpRequestParams {
  std::vector<HttpHeaderItem> HeaderFields;
  std::uint32_t ConnectionTimeOut = 0;  // milliseconds
  std::uint32_t RequestTimeOut = 0;     // milliseconds
  std::uint16_t MaximumRedirectsCount = 0xffff;
  AnyObjectPtr AuthorizationSettings;  // an HttpAuthorizationSettings kind, or none
  wstring_t SslCerificatesFile;        // the serialized key is spelled so
};

// Byte counts of one transfer so far; a full size is 0 while it is unknown.
struct HttpProgressInfo {
  std::uint64_t UploadFullSize = 0;
  std::uint64_t UploadProcessedSize = 0;
  std::uint64_t DownloadFullSize = 0;
  std::uint64_t DownloadCurrentSize = 0;
};

struct HttpRequestInfo {
  wstring_t Url;
  std::uint32_t RequestType = 0;
  AnyObjectPtr RequestParams;  // an HttpRequestParams, or none
};

struct HttpResponseParams {
  std::vector<HttpHeaderItem> HeaderFields;
  string_t DataContentType;
  std::uint16_t StatusCode = 0;
  string_t ServerAddress;
};

// One TLS cipher combination: in each byte 0 is any algorithm and 0xff none.
// Key exchange 1 RSA, 2 DH, 3 DHE, 4 ECDH, 5 ECDHE; authentication 1 RSA,
// 2 DSS; encryption 1 AES128, 2 AES256, 3 DES, 4 triple DES, 5 RC4; digest
// 1 MD5, 2 SHA, 3 SHA256, 4 SHA384.
struct HttpsEncryptionInfo {
  std::uint8_t KeyExchangeAlgorithmId = 0;
  std::uint8_t AuthenticationAlgorithmId = 0;
  std::uint8_t EncryptionAlgorithmId = 0;
  std::uint8_t DigestAlgorithmId = 0;
};

struct HttpProxySettings {
  string_t Host;
  std::uint32_t Port = 0;
  AnyObjectPtr AuthorizationSettings;  // an HttpAuthorizationSettings kind, or none
};

ZUN_DECLARE_SERIALIZABLE(HttpHeaderItem, 0x5d597f27)
ZUN_DECLARE_SERIALIZABLE(HttpProgressInfo, 0x34f5abcc)
ZUN_DECLARE_SERIALIZABLE(HttpRequestInfo, 0x85dd291f)
ZUN_DECLARE_SERIALIZABLE(HttpRequestParams, 0xa4021dfc)
ZUN_DECLARE_SERIALIZABLE(HttpResponseParams, 0xff6ff06f)
ZUN_DECLARE_SERIALIZABLE(HttpsEncryptionInfo, 0x608519cc)
ZUN_DECLARE_SERIALIZABLE(HttpAuthorizationSettings, 0x7ed0b3d0)
ZUN_DECLARE_SERIALIZABLE(HttpProxyBasicAuthorization, 0x0849e04e)
ZUN_DECLARE_SERIALIZABLE(HttpProxyNtlmAuthorization, 0x35965149)
ZUN_DECLARE_SERIALIZABLE(HttpProxySettings, 0x851dac0b)

}  // namespace zun
