// Descriptors of the HTTP client's records. 32-bit numbers are written with
// code 18 and 16-bit ones with code 17, as the settings structures have them;
// the progress counts and the cipher bytes keep their own unsigned codes.
#include "zun/network/http_records.h"

namespace zun {

namespace codes = type_codes;

// Ties each HTTP record to the list of fields that the serializer walks, and the order in a list
// is the order of the bytes, so moving an entry changes the format. ZUN_FIELD takes the type code
// from the member, while ZUN_FIELD_AS sets it by hand. ZUN_FIELD_OBJECT marks a record held by
// reference: AuthorizationSettings names the base HttpAuthorizationSettings, yet may hold the
// basic or NTLM record, which travels under its own descriptor. That base has no fields; the
// derived records list it first through ZUN_BASE. Field names are the members' names, so renaming
// a member renames its key too.
ZUN_DEFINE_SERIALIZABLE(HttpHeaderItem, ZUN_FIELD(HttpHeaderItem, Name),
                        ZUN_FIELD(HttpHeaderItem, Value))
ZUN_DEFINE_SERIALIZABLE(HttpProgressInfo, ZUN_FIELD(HttpProgressInfo, UploadFullSize),
                        ZUN_FIELD(HttpProgressInfo, UploadProcessedSize),
                        ZUN_FIELD(HttpProgressInfo, DownloadFullSize),
                        ZUN_FIELD(HttpProgressInfo, DownloadCurrentSize))
ZUN_DEFINE_SERIALIZABLE(HttpRequestInfo, ZUN_FIELD(HttpRequestInfo, Url),
                        ZUN_FIELD_AS(HttpRequestInfo, RequestType, codes::kInt32),
                        ZUN_FIELD_OBJECT(HttpRequestInfo, RequestParams, HttpRequestParams))
ZUN_DEFINE_SERIALIZABLE(HttpRequestParams, ZUN_FIELD(HttpRequestParams, HeaderFields),
                        ZUN_FIELD_AS(HttpRequestParams, ConnectionTimeOut, codes::kInt32),
                        ZUN_FIELD_AS(HttpRequestParams, RequestTimeOut, codes::kInt32),
                        ZUN_FIELD_AS(HttpRequestParams, MaximumRedirectsCount, codes::kInt16),
                        ZUN_FIELD_OBJECT(HttpRequestParams, AuthorizationSettings,
                                         HttpAuthorizationSettings),
                        ZUN_FIELD(HttpRequestParams, SslCerificatesFile))
ZUN_DEFINE_SERIALIZABLE(HttpResponseParams, ZUN_FIELD(HttpResponseParams, HeaderFields),
                        ZUN_FIELD(HttpResponseParams, DataContentType),
                        ZUN_FIELD_AS(HttpResponseParams, StatusCode, codes::kInt16),
                        ZUN_FIELD(HttpResponseParams, ServerAddress))
ZUN_DEFINE_SERIALIZABLE(HttpsEncryptionInfo,
                        ZUN_FIELD(HttpsEncryptionInfo, KeyExchangeAlgorithmId),
                        ZUN_FIELD(HttpsEncryptionInfo, AuthenticationAlgorithmId),
                        ZUN_FIELD(HttpsEncryptionInfo, EncryptionAlgorithmId),
                        ZUN_FIELD(HttpsEncryptionInfo, DigestAlgorithmId))
ZUN_DEFINE_SERIALIZABLE(HttpAuthorizationSettings)
ZUN_DEFINE_SERIALIZABLE(HttpProxyBasicAuthorization,
                        ZUN_BASE(HttpProxyBasicAuthorization, HttpAuthorizationSettings),
                        ZUN_FIELD(HttpProxyBasicAuthorization, UserName),
                        ZUN_FIELD(HttpProxyBasicAuthorization, Password))
ZUN_DEFINE_SERIALIZABLE(HttpProxyNtlmAuthorization,
                        ZUN_BASE(HttpProxyNtlmAuthorization, HttpAuthorizationSettings),
                        ZUN_FIELD(HttpProxyNtlmAuthorization, UserName),
                        ZUN_FIELD(HttpProxyNtlmAuthorization, DomainName),
                        ZUN_FIELD(HttpProxyNtlmAuthorization, Password))
ZUN_DEFINE_SERIALIZABLE(HttpProxySettings, ZUN_FIELD(HttpProxySettings, Host),
                        ZUN_FIELD_AS(HttpProxySettings, Port, codes::kInt32),
                        ZUN_FIELD_OBJECT(HttpProxySettings, AuthorizationSettings,
                                         HttpAuthorizationSettings))

}  // namespace zun
