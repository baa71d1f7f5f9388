/*
 * Checks how the subject and issuer of a certificate become UTF-16 text, as a display name, a
 * single attribute or a whole X.500 string. Names come from the fixture's certificates or, where a
 * test needs a special subject, from one that Made has openssl create. Name wraps the two calls,
 * size first and text second, and drops the terminator, so the tests compare plain strings.
 */
#include "platform/trust/cert_names.h"

#include <gtest/gtest.h>

#include "platform/openssl/functions.h"
#include "platform/trust/tests/trust_fixture.h"

namespace zun::platform {
namespace {

using testing::TrustTest;

class CertNamesTest : public TrustTest {
 protected:
  static std::u16string Name(const CertContext* context, std::uint32_t type, std::uint32_t flags,
                             const void* para) {
    // The size counts the terminator, so a missing name gives 1 and an empty string here. back()
    // and pop_back() below rely on it being at least 1.
    const std::uint32_t size = CertGetNameStringW(context, type, flags, para, nullptr, 0);
    std::u16string text(size, u'?');
    EXPECT_EQ(CertGetNameStringW(context, type, flags, para, text.data(), size), size);
    EXPECT_EQ(text.back(), u'\0');
    text.pop_back();
    return text;
  }

  // A self-signed certificate of SUBJECT made for the test.
  const CertContext* Made(const std::string& subject, const std::string& more = "") {
    filesystem_services::testing::TempDir dir;
    // The subject stands in single quotes, so commas and spaces reach openssl intact but it must
    // not hold a single quote itself. The extra options are left unquoted so that the shell splits
    // them.
    const std::string command = "openssl req -x509 -newkey rsa:1024 -nodes -keyout '" +
                                dir.Path("k") + "' -out '" + dir.Path("c.pem") + "' -subj '" +
                                subject + "' " + more + " -days 1 2>/dev/null";
    EXPECT_EQ(filesystem_services::testing::RunCommand(command), 0);
    const auto der = testing::CertificateDer(dir.Path("c.pem"));
    const CertContext* context = CertCreateCertificateContext(kX509AsnEncoding, der.data(), der.size());
    // TearDown frees it, as it does the contexts made by Context().
    contexts_.push_back(context);
    return context;
  }
};

// A named constant because kCertNameRdnType takes its string format through a pointer, so the
// tests need an address to pass.
const std::uint32_t kX500Reversed = kCertX500NameStr | kCertNameStrReverseFlag;

TEST_F(CertNamesTest, DisplayAttributeAndX500Forms) {
  const CertContext* intermediate = Context("intermediate");
  EXPECT_EQ(Name(intermediate, kCertNameSimpleDisplayType, 0, nullptr), u"Trust Test Intermediate");
  EXPECT_EQ(Name(intermediate, kCertNameSimpleDisplayType, kCertNameIssuerFlag, nullptr),
            u"Trust Test Root");
  EXPECT_EQ(Name(intermediate, kCertNameAttrType, 0, "2.5.4.10"), u"Trust Test");
  EXPECT_EQ(Name(intermediate, kCertNameAttrType, 0, "2.5.4.11"), u"Signing");
  // An attribute the name lacks gives an empty string, not an error.
  EXPECT_EQ(Name(intermediate, kCertNameAttrType, 0, "2.5.4.7"), u"");
  EXPECT_EQ(Name(intermediate, kCertNameRdnType, 0, &kX500Reversed),
            u"CN=Trust Test Intermediate, OU=Signing, O=Trust Test, C=DE");
  EXPECT_EQ(Name(intermediate, kCertNameRdnType, kCertNameIssuerFlag, &kX500Reversed),
            u"CN=Trust Test Root, O=Trust Test, C=DE");
  // Without the reverse flag the parts keep the order of the certificate, country first.
  const std::uint32_t forward = kCertX500NameStr;
  EXPECT_EQ(Name(intermediate, kCertNameRdnType, 0, &forward),
            u"C=DE, O=Trust Test, OU=Signing, CN=Trust Test Intermediate");
}

// The order is CN, OU, O, then the e-mail address. The first subject has its CN last and still
// shows "Common", so the kind of attribute decides and not its position; a country alone gives
// nothing.
TEST_F(CertNamesTest, SimpleDisplayFallsBackInOrder) {
  struct Case {
    const char* subject;
    const char16_t* display;
  } cases[] = {
      {"/O=Org/OU=Unit/CN=Common", u"Common"},
      {"/O=Org/OU=Unit", u"Unit"},
      {"/C=DE/O=Org", u"Org"},
      {"/C=DE/emailAddress=a@example.org", u"a@example.org"},
      {"/C=DE", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Name(Made(c.subject), kCertNameSimpleDisplayType, 0, nullptr), c.display) << c.subject;
  }
}

TEST_F(CertNamesTest, MultiValuedRdnQuotingAndUnknownAttributes) {
  const CertContext* made =
      Made("/C=DE/O=Example, Inc./CN=Two+OU=Parts/description=x", "-multivalue-rdn");
  ASSERT_NE(made, nullptr);
  const std::u16string text = Name(made, kCertNameRdnType, 0, &kX500Reversed);
  // The reversal swaps whole RDNs, while CN and OU share one and stay joined by " + ". The
  // description attribute is written as its OID, and below, the value with a comma is put in
  // quotes.
  EXPECT_NE(text.find(u"OID.2.5.4.13=x, CN=Two + OU=Parts, "), std::u16string::npos)
      << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(u" + "), std::u16string::npos);
  EXPECT_NE(text.find(u"O=\"Example, Inc.\", C=DE"), std::u16string::npos);
}

TEST_F(CertNamesTest, ShortBufferIsTruncatedAndTerminated) {
  const CertContext* signer = Context("signer");
  char16_t buffer[6];
  // Six units hold "Trust" and the terminator; the result is the count written, not the length of
  // the full name.
  EXPECT_EQ(CertGetNameStringW(signer, kCertNameSimpleDisplayType, 0, nullptr, buffer, 6), 6u);
  EXPECT_EQ(std::u16string(buffer), u"Trust");
  EXPECT_EQ(CertGetNameStringW(nullptr, kCertNameSimpleDisplayType, 0, nullptr, nullptr, 0), 1u);
}

TEST_F(CertNamesTest, NameToStrOfAnEncodedName) {
  const CertContext* signer = Context("signer");
  const auto& crypto = openssl::Crypto();
  X509_NAME* subject = crypto.X509_get_subject_name(signer->certificate);
  std::vector<std::uint8_t> der(static_cast<std::size_t>(crypto.i2d_X509_NAME(subject, nullptr)));
  // i2d_X509_NAME moves the pointer it is given past the bytes written, so it gets a copy and der
  // keeps its start.
  unsigned char* out = der.data();
  ASSERT_EQ(crypto.i2d_X509_NAME(subject, &out), static_cast<int>(der.size()));
  char16_t text[64];
  const std::uint32_t size =
      CertNameToStrW(kX509AsnEncoding, der.data(), der.size(), kX500Reversed, text, 64);
  EXPECT_EQ(std::u16string(text, size - 1), u"CN=Trust Test Signer, O=Trust Test, C=DE");
  der.push_back(0);  // trailing bytes: not a Name
  EXPECT_EQ(CertNameToStrW(kX509AsnEncoding, der.data(), der.size(), kX500Reversed, text, 64), 1u);
  EXPECT_EQ(text[0], u'\0');
}

}  // namespace
}  // namespace zun::platform
