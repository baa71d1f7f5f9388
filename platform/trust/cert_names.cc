/*
 * Turns X.509 names into UTF-16 text, either one attribute's value or the whole name. Both public
 * functions build a complete string first and pass it to Answer, which alone deals with the
 * caller's buffer and the returned size. Attributes are recognised by their dotted OID text, so
 * lookups and key names do not depend on OpenSSL's own short names. Unreadable input and exhausted
 * memory both end as an empty text, not as a separate error.
 */
#include "platform/trust/cert_names.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/trust/openssl_objects.h"
#include "zun/rtl/utf8.h"

namespace zun::platform {
namespace {

using openssl::Crypto;

constexpr const char* kCommonName = "2.5.4.3";
constexpr const char* kOrganizationalUnit = "2.5.4.11";
constexpr const char* kOrganization = "2.5.4.10";
constexpr const char* kEmail = "1.2.840.113549.1.9.1";

// The final 1 asks for dotted digits even when OpenSSL knows a name for the object. The result is
// the full length needed, so 128 or more means the buffer holds a truncated OID, which is dropped
// instead of being compared.
std::string OidText(const X509_NAME_ENTRY* entry) {
  char buffer[128];
  const int n = Crypto().OBJ_obj2txt(buffer, sizeof buffer,
                                     Crypto().X509_NAME_ENTRY_get_object(entry), 1);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

// OpenSSL converts whatever string type the entry has to UTF-8 in a buffer it allocates, which
// must go back through CRYPTO_free. A value that fails either conversion comes out empty.
std::u16string ValueText(const X509_NAME_ENTRY* entry) {
  unsigned char* utf8 = nullptr;
  const int n = Crypto().ASN1_STRING_to_UTF8(
      &utf8, Crypto().X509_NAME_ENTRY_get_data(entry));
  std::u16string text;
  if (n > 0 && utf8 != nullptr) {
    if (!Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8),
                                      static_cast<std::size_t>(n)),
                     text)) {
      text.clear();
    }
  }
  if (utf8 != nullptr) Crypto().CRYPTO_free(utf8, __FILE__, __LINE__);
  Crypto().ERR_clear_error();
  return text;
}

// Widens char by char, which is right for ASCII only; it is used for keys and dotted OIDs.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

const char* KeyOf(const std::string& oid) {
  static constexpr struct {
    const char* oid;
    const char* key;
  } kKeys[] = {{"2.5.4.3", "CN"},      {"2.5.4.7", "L"},
               {"2.5.4.10", "O"},      {"2.5.4.11", "OU"},
               {"1.2.840.113549.1.9.1", "E"}, {"2.5.4.6", "C"},
               {"2.5.4.8", "S"},       {"2.5.4.9", "STREET"},
               {"2.5.4.12", "T"},      {"2.5.4.42", "G"},
               {"2.5.4.43", "I"},      {"2.5.4.4", "SN"},
               {"2.5.4.5", "SERIALNUMBER"}, {"0.9.2342.19200300.100.1.25", "DC"}};
  for (const auto& key : kKeys) {
    if (oid == key.oid) return key.key;
  }
  return nullptr;
}

// An empty value is quoted too, giving "". For example, Example, Inc becomes "Example, Inc", and
// a"b becomes "a""b".
std::u16string Quoted(const std::u16string& value) {
  const bool quote =
      value.empty() || value.front() == u' ' || value.back() == u' ' ||
      value.find_first_of(u",+=\"\r\n<>#;") != std::u16string::npos;
  if (!quote) return value;
  std::u16string out = u"\"";
  for (char16_t c : value) {
    if (c == u'"') out += u'"';
    out += c;
  }
  return out + u"\"";
}

// Stops at the first entry with this OID even if its text is empty; later entries of the same
// attribute are not tried.
std::u16string FirstValue(const X509_NAME* name, const char* oid) {
  const int count = Crypto().X509_NAME_entry_count(name);
  for (int i = 0; i < count; ++i) {
    const X509_NAME_ENTRY* entry = Crypto().X509_NAME_get_entry(name, i);
    if (entry != nullptr && OidText(entry) == oid) return ValueText(entry);
  }
  return {};
}

std::u16string X500Text(const X509_NAME* name, std::uint32_t strType) {
  // Entries grouped by RDN, in DER order.
  std::vector<std::u16string> rdns;
  // X509_NAME_ENTRY_set gives the index of the RDN an entry belongs to. Entries C, O, OU with sets
  // 0, 1, 1 yield two strings, "C=DE" and "O=Example + OU=Test".
  int lastSet = -1;
  const int count = Crypto().X509_NAME_entry_count(name);
  for (int i = 0; i < count; ++i) {
    const X509_NAME_ENTRY* entry = Crypto().X509_NAME_get_entry(name, i);
    if (entry == nullptr) continue;
    const std::string oid = OidText(entry);
    const char* key = KeyOf(oid);
    std::u16string part = key ? Widen(key) : Widen("OID." + oid);
    part += u'=';
    part += Quoted(ValueText(entry));
    const int set = Crypto().X509_NAME_ENTRY_set(entry);
    if (!rdns.empty() && set == lastSet) {
      rdns.back() += u" + " + part;
    } else {
      rdns.push_back(std::move(part));
    }
    lastSet = set;
  }
  // Whole RDNs change places; the parts within a multi-valued RDN keep their order.
  if (strType & kCertNameStrReverseFlag) std::reverse(rdns.begin(), rdns.end());
  std::u16string text;
  for (const std::u16string& rdn : rdns) {
    if (!text.empty()) text += u", ";
    text += rdn;
  }
  return text;
}

// With a buffer the result is the number of characters written, without one the number needed.
// "Signer" with size 4 stores "Sig" and a zero and returns 4; with a null buffer it returns 7. A
// caller wanting the full text therefore asks for the size first.
std::uint32_t Answer(const std::u16string& text, char16_t* out, std::uint32_t size) {
  const std::size_t needed = std::min<std::size_t>(text.size() + 1, UINT32_MAX);
  if (out != nullptr && size > 0) {
    const std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.data(), copied, out);
    out[copied] = u'\0';
    return static_cast<std::uint32_t>(copied + 1);
  }
  return static_cast<std::uint32_t>(needed);
}

}  // namespace

std::uint32_t CertGetNameStringW(const CertContext* context, std::uint32_t type,
                                 std::uint32_t flags, const void* typePara, char16_t* name,
                                 std::uint32_t size) noexcept {
  try {
    std::u16string text;
    if (context != nullptr) {
      const X509_NAME* subject = (flags & kCertNameIssuerFlag)
                                     ? Crypto().X509_get_issuer_name(context->certificate)
                                     : Crypto().X509_get_subject_name(context->certificate);
      switch (type) {
        case kCertNameSimpleDisplayType:
          for (const char* oid : {kCommonName, kOrganizationalUnit, kOrganization, kEmail}) {
            text = FirstValue(subject, oid);
            // An attribute that is present but empty counts as missing, and the next one is tried.
            if (!text.empty()) break;
          }
          break;
        case kCertNameAttrType:
          // The caller must pass a zero-terminated char string here, but a pointer to a 32-bit
          // value for the RDN type.
          if (typePara != nullptr) text = FirstValue(subject, static_cast<const char*>(typePara));
          break;
        case kCertNameRdnType:
          text = X500Text(subject,
                          typePara ? *static_cast<const std::uint32_t*>(typePara) : kCertX500NameStr);
          break;
        default:
          break;
      }
    }
    return Answer(text, name, size);
  } catch (const std::bad_alloc&) {
    // The empty string needs no allocation, so this path cannot throw, and a given buffer is still
    // terminated.
    return Answer({}, name, size);
  }
}

std::uint32_t CertNameToStrW(std::uint32_t, const std::uint8_t* encodedName,
                             std::size_t encodedSize, std::uint32_t strType, char16_t* text,
                             std::uint32_t size) noexcept {
  try {
    std::u16string out;
    if (encodedName != nullptr && encodedSize > 0 && encodedSize <= LONG_MAX) {
      const unsigned char* in = encodedName;
      trust_detail::NamePtr name(
          Crypto().d2i_X509_NAME(nullptr, &in, static_cast<long>(encodedSize)));
      Crypto().ERR_clear_error();
      // Bytes left over after the Name make the whole input unreadable, and the text stays empty.
      if (name && in == encodedName + encodedSize) out = X500Text(name.get(), strType);
    }
    return Answer(out, text, size);
  } catch (const std::bad_alloc&) {
    return Answer({}, text, size);
  }
}

}  // namespace zun::platform
