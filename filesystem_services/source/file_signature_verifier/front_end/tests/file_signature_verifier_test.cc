// The file signature verifier through its factory (class 0x6fa1ce12), over
// files signed by osslsigncode at test time: PE images, a gcab cabinet and
// a wixl database, by name and as streams, with both interface versions.
#include "filesystem_services/source/file_signature_verifier/front_end/file_signature_verifier.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/digest_files.h"
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"
#include "filesystem_services/source/file_signature_verifier/testing/test_stream.h"
#include "platform/file/file.h"
#include "platform/trust/trust_settings.h"
#include "host/objects/host_object_system.h"
#include "host/objects/host_services.h"
#include "remoting/source/host_objects/host_root.h"
#include "zun/host/host_objects.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

using testing::PeerDigest;
using testing::InChild;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::WriteFileBytes;
using Octets = std::vector<std::uint8_t>;

// Widens each char on its own without decoding UTF-8, so it suits ASCII text such as the paths
// used in these tests.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Hex(const Bytes& bytes) { return zun::testing::HexOf(bytes); }

// Turns two hex digits into one byte, the reverse of `Hex`. An odd digit at the end is dropped:
// "5a0" gives the single byte 0x5a.
Bytes Unhex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// An MD5 over the whole file from an outside tool, so the verifier's own hashing is not checked
// against itself. The path is put in single quotes and must not contain one.
std::string Md5Of(const std::string& path) {
  std::string out;
  RunCommand("md5sum '" + path + "'", &out);
  // `md5sum` prints the 32 hex digits first and the file name after them.
  return out.substr(0, 32);
}

// A stream that notes the size of every read it delivers.
class RecordingStream final : public HeapObject<RecordingStream, IIO> {
 public:
  // The content moves into an inner test stream that does the real work; apart from `Read` and
  // `Flush`, the calls are passed straight through.
  explicit RecordingStream(Octets content) : inner_(zun::testing::MakeTestStream(std::move(content))) {}
  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override {
    const result_t r = inner_->Read(buffer, count, done);
    // Notes what was delivered, not what was asked for, so a short last read shows its true size.
    // `done` must not be null, as it is read here.
    reads.push_back(*done);
    return r;
  }
  result_t Write(const void* b, std::uint32_t c, std::uint32_t* d) noexcept override { return inner_->Write(b, c, d); }
  result_t Seek(std::uint32_t o, std::int64_t d, std::uint64_t* p) noexcept override { return inner_->Seek(o, d, p); }
  result_t GetPosition(std::uint64_t* p) noexcept override { return inner_->GetPosition(p); }
  result_t GetSize(std::uint64_t* s) noexcept override { return inner_->GetSize(s); }
  result_t SetSize(std::uint64_t s) noexcept override { return inner_->SetSize(s); }
  result_t Flush() noexcept override { return results::kOk; }
  std::vector<std::uint32_t> reads;

 private:
  InterfacePtr<zun::testing::TestStream> inner_;
};

// ---- A host whose plug-in 3 reads one descriptor, opened beforehand ----

struct HostCounts {
  // Shared by reference between the provider, the root and its files, so the counts must outlive
  // all three. This one shows whether a fetched root is kept: it stays at 1 over two fallbacks.
  int getRoot = 0;
  // Compared with `closed`: equal numbers mean that no native file was leaked or closed twice.
  int created = 0;
  int closed = 0;
  // The full name given last. It is a copy, because the caller's text need not outlive the call
  // that sets it.
  std::u16string name;
};

// A native file that takes its content from a descriptor opened earlier and merely notes the name
// it is given. This lets a process that has lost its rights to the path still read the file, as a
// more privileged host would.
class DescriptorFile final : public host::HostIO {
 public:
  DescriptorFile(int fd, HostCounts& counts) : fd_(fd), counts_(counts) {}
  host::host_iid_t InterfaceId() override { return host::host_iids::kIO; }
  host::host_code_t GetProperty(host::property_id_t, host::HostValue*) override { return host::host_codes::kPropertyNotFound; }
  // Accepts every setting without looking at it, so the test does not check the device kind or the
  // modes the verifier asks for.
  host::host_code_t SetProperty(host::property_id_t, const host::HostValue&) override { return host::host_codes::kOk; }
  host::host_code_t GetStringProperty(host::property_id_t, void*, std::uint32_t, std::uint32_t*, std::uint32_t) override {
    return host::host_codes::kPropertyNotFound;
  }
  host::host_code_t SetStringProperty(host::property_id_t id, const void* text, std::uint32_t,
                                      std::uint32_t code_page) override {
    // The length is ignored and the text is read up to its terminator, which matches the length 0
    // that the verifier passes.
    if (id == host::properties::kFullName && code_page == host::kCodePageUtf16)
      counts_.name = static_cast<const char16_t*>(text);
    return host::host_codes::kOk;
  }
  // Not plain `kOk`: the verifier has to take this code as success too, or the fallback would end
  // here with an error.
  host::host_code_t sysCreateObjectDone() override { return host::host_codes::kExisted; }
  host::host_code_t Close() override {
    ++counts_.closed;
    // Objects come from `new` in `sysCreateObject` and end here. Nothing may touch a member after
    // this, so the count is raised first.
    delete this;
    return host::host_codes::kOk;
  }
  host::host_code_t SeekRead(std::uint64_t offset, void* buffer, std::uint32_t size, std::uint32_t* done) override {
    // `pread` takes its own offset and leaves the descriptor's position alone, so objects sharing
    // the descriptor do not disturb each other. For a 100-byte file, 50 bytes asked at offset 90
    // deliver 10 with `kOk`, and a read at offset 100 delivers 0 with `kEndOfData`.
    const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    *done = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    if (n < 0) return results::kUnexpected;
    return n == 0 ? host::host_codes::kEndOfData : host::host_codes::kOk;
  }
  host::host_code_t SeekWrite(std::uint64_t, const void*, std::uint32_t, std::uint32_t*) override {
    return results::kAccessDenied;
  }
  host::host_code_t GetSize(std::uint64_t* size, std::uint32_t) override {
    struct stat info {};
    // Asks the descriptor and not the path, so the size is still available after the switch to a
    // user without rights to the file.
    if (::fstat(fd_, &info) != 0) return results::kUnexpected;
    *size = static_cast<std::uint64_t>(info.st_size);
    return host::host_codes::kOk;
  }
  host::host_code_t SetSize(std::uint64_t) override { return results::kAccessDenied; }
  host::host_code_t Flush() override { return host::host_codes::kNothingDone; }

 private:
  // Private, so the object cannot live on the stack or be deleted from outside; `Close` is the way
  // to end it.
  ~DescriptorFile() = default;
  // Borrowed: `Close` leaves it open, so the file object of the second round can read through the
  // same descriptor.
  int fd_;
  HostCounts& counts_;
};

// A root that can make one kind of object, the native file, and gives each one the same descriptor
// and counts.
class DescriptorRoot final : public host::HostRoot {
 public:
  DescriptorRoot(int fd, HostCounts& counts) : fd_(fd), counts_(counts) {}
  host::host_iid_t InterfaceId() override { return host::host_iids::kRoot; }
  host::host_code_t GetProperty(host::property_id_t, host::HostValue*) override { return host::host_codes::kPropertyNotFound; }
  host::host_code_t SetProperty(host::property_id_t, const host::HostValue&) override { return host::host_codes::kPropertyNotFound; }
  host::host_code_t GetStringProperty(host::property_id_t, void*, std::uint32_t, std::uint32_t*, std::uint32_t) override {
    return host::host_codes::kPropertyNotFound;
  }
  host::host_code_t SetStringProperty(host::property_id_t, const void*, std::uint32_t, std::uint32_t) override {
    return host::host_codes::kPropertyNotFound;
  }
  host::host_code_t sysCreateObjectDone() override { return host::host_codes::kExisted; }
  // The root is a local of the test, so this frees nothing and does not answer `kOk`.
  host::host_code_t Close() override { return static_cast<host::host_code_t>(0x80000042u); }
  host::host_code_t sysCreateObject(host::HostObject** object, host::host_iid_t iid, host::plugin_id_t plugin,
                                    std::uint32_t) override {
    // Accepts the one pair of plug-in and interface that the verifier's fallback asks for. Other
    // requests fail before the count, so `created` holds native files alone.
    if (plugin != host::plugins::kNativeFile || iid != host::host_iids::kIO) return host::host_codes::kObjectNotFound;
    ++counts_.created;
    *object = new DescriptorFile(fd_, counts_);
    return host::host_codes::kOk;
  }

 private:
  int fd_;
  HostCounts& counts_;
};

// The service through which the verifier finds the host root. It counts the requests, which shows
// whether the root is asked for again at a later fallback.
class RootProvider final : public zun::testing::StackObject<host::IHostRootProvider> {
 public:
  RootProvider(host::HostRoot* root, HostCounts& counts) : root_(root), counts_(counts) {}
  // Hands out the bare pointer with no transfer of ownership; the root belongs to the test and
  // must outlive its use.
  result_t GetRoot(host::HostRoot** root) override {
    ++counts_.getRoot;
    *root = root_;
    return results::kOk;
  }

 private:
  host::HostRoot* root_;
  HostCounts& counts_;
};

// Adds the root provider to the services of the test locator once it is set as `locator_.more`.
// For every other interface it answers null and `kNoInterface`.
class ProviderLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  explicit ProviderLocator(RootProvider& provider) : provider_(provider) {}
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == host::IHostRootProvider::kIid) return provider_.QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }

 private:
  RootProvider& provider_;
};

// Gives the component's factory getter the signature that `CreateHostObjectsLocator` takes; the
// locator argument is not needed.
result_t ModuleGetter(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return GetFileSignatureVerifierFactory(class_id, factory);
}

// Makes one verifier through the factory and holds it by both interface versions, so each test can
// put the same input through either. The helpers reduce both result types to one `Outcome`, and
// `Lines` gives the trace of the latest `Verify` for failure messages.
class FileSignatureVerifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZUN_REQUIRE_SIGNING_TOOLS();
    fixture_ = &testing::GetTrustFixture();
    // These settings outlive the fixture object, so `TearDown` has to undo them for the tests that
    // follow.
    platform::SetTrustDirectory(fixture_->Path("trust"));
    platform::SetCrlDirectory(fixture_->Path("crl"));
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetFileSignatureVerifierFactory(0x6fa1ce12, &factory), results::kOk);
    ASSERT_EQ(factory->CreateInstance(&locator_, IFileSignatureVerifier::kIid, reinterpret_cast<void**>(&v1_)),
              results::kOk);
    // The factory is no longer needed once the instance exists, which stays alive through its own
    // references.
    factory->Release();
    // A second reference to the same object, so `TearDown` releases both pointers.
    ASSERT_EQ(v1_->QueryInterface(IFileSignatureVerifier2::kIid, reinterpret_cast<void**>(&v2_)), results::kOk);
  }
  void TearDown() override {
    // googletest runs `TearDown` even after `SetUp` stopped early, so either pointer may still be
    // null here.
    if (v2_) v2_->Release();
    if (v1_) v1_->Release();
    platform::SetTrustDirectory("");
    platform::SetCrlDirectory("");
  }

  // What the tests compare, in a form shared by both versions. Hashes are kept as hex text so that
  // they can be compared directly with the output of the outside tools.
  struct Outcome {
    result_t result = 0;
    std::uint32_t flags = 0;
    std::u16string commonName;
    std::uint32_t hashType = 0;
    std::string hash;
    std::string additionalHash;
  };

  template <class Results>
  static Outcome Of(result_t r, const Results& results) {
    // Filled by position, so this list has to follow the order in which `Outcome` declares its
    // fields. The values are copied because the results are locals of `Verify`.
    Outcome out{r, results.flags, std::u16string(results.commonName.view()), results.hashType, Hex(results.hash), ""};
    // `if constexpr` keeps the access out of the version 1 instantiation, so that type does not
    // need the field. For version 1 the text stays empty.
    if constexpr (std::is_same_v<Results, VerificationResults2>) out.additionalHash = Hex(results.additionalHash);
    return out;
  }
  // version 1 or 2; by name when `stream` is null.
  Outcome Verify(int version, const std::string& path, IIO* stream, std::uint32_t verificationFlags = 0,
                 std::uint32_t hashType = 0, const Bytes& hash = {}) {
    // Remembers where the trace stands before the call, so `Lines` shows the output of this
    // verification and not of earlier ones.
    mark_ = locator_.tracer.lines().size();
    if (version == 1) {
      VerificationParams params;
      params.verificationFlags = verificationFlags;
      params.hashType = hashType;
      params.hash = hash;
      VerificationResults results;
      // A stream takes precedence and `path` is then ignored. Parameters and results are new for
      // every call, so no verdict carries over from the one before.
      const result_t r = stream ? v1_->VerifySignatureByIo(stream, &params, &results)
                                : v1_->VerifySignatureByFilename(wstring_t(Wide(path).c_str()), &params, &results);
      return Of(r, results);
    }
    VerificationParams2 params;
    params.verificationFlags = verificationFlags;
    params.hashType = hashType;
    params.hash = hash;
    VerificationResults2 results;
    // A named local, because version 2 takes a bare pointer that has to stay valid through the
    // call.
    const std::u16string name = Wide(path);
    const result_t r = stream ? v2_->VerifySignatureByIo(stream, &params, &results)
                              : v2_->VerifySignatureByFilename(name.c_str(), &params, &results);
    return Of(r, results);
  }
  Outcome VerifyStream(int version, const Octets& bytes, std::uint32_t verificationFlags = 0,
                       std::uint32_t hashType = 0, const Bytes& hash = {}) {
    // Held here until `Verify` has returned, since that function receives the bare pointer.
    auto stream = zun::testing::MakeTestStream(bytes);
    return Verify(version, "", stream.get(), verificationFlags, hashType, hash);
  }
  // Joins the trace lines written since `mark_`, one to a line. Calls that go straight to `v1_` or
  // `v2_` do not move the mark.
  std::string Lines() const {
    std::string all;
    const auto lines = locator_.tracer.lines();
    for (std::size_t i = mark_; i < lines.size(); ++i) all += lines[i].text + "\n";
    return all;
  }
  // Signs with the fixture's chain and key and returns the output path, so the call can stand
  // where a path is expected. A failed signing is recorded as a test failure, but the path is
  // still returned. Paths are put in single quotes and must not contain one.
  std::string Sign(const std::string& in, const std::string& out, const std::string& hash = "sha256") {
    EXPECT_EQ(RunCommand("osslsigncode sign -certs '" + fixture_->Path("signer-chain.pem") + "' -key '" +
                         fixture_->Path("signer.key") + "' -h " + hash + " -in '" + in + "' -out '" + out +
                         "' >/dev/null 2>&1"),
              0)
        << in << " " << hash;
    return out;
  }

  const testing::SigningFixture* fixture_ = nullptr;
  zun::testing::TestLocator locator_;
  IFileSignatureVerifier* v1_ = nullptr;
  IFileSignatureVerifier2* v2_ = nullptr;
  std::size_t mark_ = 0;
};

TEST_F(FileSignatureVerifierTest, ServesItsFourInterfaces) {
  void* out = nullptr;
  // Id 0 asks for the base interface, which must be the same pointer as the class's first
  // interface.
  ASSERT_EQ(v1_->QueryInterface(0, &out), results::kOk);
  EXPECT_EQ(out, static_cast<void*>(v1_));
  static_cast<IObject*>(out)->Release();
  for (iid_t iid : {IMetroApplicationVerifier::kIid, IApplicationPackageProcessorFactory::kIid}) {
    ASSERT_EQ(v1_->QueryInterface(iid, &out), results::kOk) << iid;
    static_cast<IObject*>(out)->Release();
  }
  // Set to something that is not null, so the check below proves that the refused query cleared
  // it.
  out = &out;
  EXPECT_EQ(v1_->QueryInterface(0x12345678, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  // A value that is not null and is not dereferenced; the getter has to overwrite it with null for
  // an unknown class id.
  IObjectFactory* factory = reinterpret_cast<IObjectFactory*>(1);
  EXPECT_EQ(GetFileSignatureVerifierFactory(0x6fa1ce13, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
}

TEST_F(FileSignatureVerifierTest, SignedFilesAreTrustedByNameAndAsStreams) {
  testing::TempDir dir;
  std::vector<std::string> signedFiles = {Sign(fixture_->Path("pe.exe"), dir.Path("signed.exe"))};
  // The cabinet and the database need extra tools. Without them the test goes on with the PE image
  // alone instead of being skipped.
  if (testing::MakeCabinetAndDatabase(dir)) {
    signedFiles.push_back(Sign(dir.Path("plain.cab"), dir.Path("signed.cab")));
    signedFiles.push_back(Sign(dir.Path("plain.msi"), dir.Path("signed.msi")));
  } else {
    std::fprintf(stderr, "gcab or wixl missing: the PE image only\n");
  }
  for (const std::string& path : signedFiles) {
    // The digest according to osslsigncode, an independent yardstick for the hash that the stream
    // road reports.
    const std::string peer = PeerDigest(path);
    ASSERT_FALSE(peer.empty()) << path;
    const Octets bytes = ReadFileBytes(path);
    for (int version : {1, 2}) {
      SCOPED_TRACE(path + " version " + std::to_string(version));
      // By name the verdict, flags and signer are checked; the digest is compared on the stream
      // road alone.
      const Outcome byName = Verify(version, path, nullptr);
      EXPECT_EQ(byName.result, 0) << Lines();
      EXPECT_EQ(byName.flags, 5u);
      EXPECT_EQ(byName.commonName, u"Trust Test Signer");
      const Outcome byStream = VerifyStream(version, bytes);
      EXPECT_EQ(byStream.result, 0) << Lines();
      EXPECT_EQ(byStream.flags, 5u);
      EXPECT_EQ(byStream.commonName, u"Trust Test Signer");
      EXPECT_EQ(byStream.hashType, hash_types::kSha256);
      EXPECT_EQ(byStream.hash, peer);
    }
    // A flipped byte of the hashed content: the signature no longer covers
    // the file. By stream the digests differ (0x21); by name the trust
    // provider calls it a bad digest (0xa1).
    Octets flipped = bytes;
    const std::size_t at = path.ends_with(".msi")
                               ? std::search(bytes.begin(), bytes.end(), std::begin("MSCF"), std::end("MSCF") - 1) -
                                     bytes.begin() + 100
                               : 0x410;
    // Keeps the flip below inside the file: at offset 0x410, a file of 1040 bytes or fewer stops
    // the test here.
    ASSERT_LT(at, bytes.size());
    // Turning over one bit guarantees a different byte, for instance 0x41 becomes 0x40, while the
    // length stays the same.
    flipped[at] ^= 1;
    const std::string flippedPath = dir.Path("flipped");
    WriteFileBytes(flippedPath, flipped);
    for (int version : {1, 2}) {
      SCOPED_TRACE(path + " flipped, version " + std::to_string(version));
      const Outcome byStream = VerifyStream(version, flipped);
      // 1 is the verdict "not trusted", as opposed to an error code: the verification itself ran
      // to its end.
      EXPECT_EQ(byStream.result, 1) << Lines();
      EXPECT_EQ(byStream.flags, 0x21u);
      const Outcome byName = Verify(version, flippedPath, nullptr);
      EXPECT_EQ(byName.result, 1) << Lines();
      EXPECT_EQ(byName.flags, 0xa1u);
    }
  }
}

// Our verdict (trusted or not) by name and as a stream against osslsigncode
// verify's exit status on the same file, with the same root and CRL. Two
// disagreements are ours by design, on both roads: an MD5 certificate
// signature below the root is refused here, and the peer's OpenSSL refuses a
// SHA-1 chain of RSA-1024 keys that stays accepted here.
TEST_F(FileSignatureVerifierTest, VerdictsOfBothRoadsAgreeWithThePeer) {
  testing::TempDir dir;
  // The cases' files may lie in `dir`, so it is declared outside the loop and outlives every path
  // in the table.
  for (const testing::PeerCase& c : testing::PeerTable(*fixture_, dir)) {
    SCOPED_TRACE(c.path);
    const bool peer = testing::PeerVerifies(*fixture_, c.path);
    // Reduces the outcome to trusted or not, so a negative verdict and an error code count alike.
    // That matches the peer's answer, which is also a plain yes or no.
    const bool byName = Verify(1, c.path, nullptr).result == 0;
    const bool byStream = VerifyStream(1, ReadFileBytes(c.path)).result == 0;
    // A named disagreement must really disagree. If either side changes its mind, the case fails
    // here and its entry in the table has to be looked at again.
    if (c.namedDisagreement) {
      EXPECT_NE(byName, peer);
      EXPECT_NE(byStream, peer);
    } else {
      EXPECT_EQ(byName, peer) << Lines();
      EXPECT_EQ(byStream, peer) << Lines();
    }
  }
}

TEST_F(FileSignatureVerifierTest, UnsignedImageGivesItsDigestsCombined) {
  testing::TempDir dir;
  const std::string unsignedPath = fixture_->Path("pe.exe");
  const Octets bytes = ReadFileBytes(unsignedPath);
  // An image is padded to a multiple of 8 before its signature is attached: 1001 bytes would grow
  // to 1008, and the peer's digest would then cover 7 bytes that the unsigned file does not have.
  ASSERT_EQ(bytes.size() % 8, 0u) << "signing would pad the image and change its digest";
  // The image's digests as osslsigncode computes them for a signature of
  // each kind.
  const std::string sha1 = PeerDigest(Sign(unsignedPath, dir.Path("sha1.exe"), "sha1"));
  const std::string sha256 = PeerDigest(Sign(unsignedPath, dir.Path("sha256.exe"), "sha256"));
  const std::string md5 = PeerDigest(Sign(unsignedPath, dir.Path("md5.exe"), "md5"));
  ASSERT_EQ(sha1.size(), 40u);
  ASSERT_EQ(sha256.size(), 64u);
  ASSERT_EQ(md5.size(), 32u);
  // The expected layout: a 6-byte head, 20 bytes of SHA-1, 2 bytes, 32 bytes of SHA-256, 2 bytes
  // and 16 bytes of MD5. That makes 6 + 20 + 2 + 32 + 2 + 16 = 78 bytes.
  const std::string comb = Hex(Bytes{'C', 'O', 'M', 'B', 1, 0}) + sha1 + "0200" + sha256 + "0500" + md5;
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    const Outcome out = VerifyStream(version, bytes, verification_flags::kNoEmbeddedSignature);
    EXPECT_EQ(out.result, 1) << Lines();
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(out.hashType, hash_types::kCombined);
    // Two hex digits a byte, so 78 bytes give 156 characters. The size is checked apart from the
    // content, so a missing part is easy to tell from a wrong digest.
    EXPECT_EQ(out.hash.size(), 2u * 78);
    EXPECT_EQ(out.hash, comb);
    EXPECT_EQ(out.additionalHash, "");
  }
  // 0x4 adds the MD5 of the whole file, by stream and by name.
  const Outcome byStream = VerifyStream(2, bytes, verification_flags::kNoEmbeddedSignature | verification_flags::kWholeFileMd5);
  EXPECT_EQ(byStream.result, 1) << Lines();
  EXPECT_EQ(byStream.additionalHash, Md5Of(unsignedPath));
  EXPECT_EQ(byStream.hash, comb);
  // Signed earlier in this test. Its whole-file MD5 includes the signature, unlike the image
  // digests compared above.
  const std::string signedPath = dir.Path("sha256.exe");
  const Outcome byName = Verify(2, signedPath, nullptr, verification_flags::kWholeFileMd5);
  EXPECT_EQ(byName.result, 0) << Lines();
  EXPECT_EQ(byName.additionalHash, Md5Of(signedPath));
  const Outcome signedStream = VerifyStream(2, ReadFileBytes(signedPath), verification_flags::kWholeFileMd5);
  EXPECT_EQ(signedStream.result, 0) << Lines();
  EXPECT_EQ(signedStream.additionalHash, Md5Of(signedPath));
}

TEST_F(FileSignatureVerifierTest, SuppliedHashCannotPassForADigestOfAnotherKind) {
  testing::TempDir dir;
  const std::string path = Sign(fixture_->Path("pe.exe"), dir.Path("sha384.exe"), "sha384");
  const Octets bytes = ReadFileBytes(path);
  // Whatever SHA-1 is supplied, nothing shows that the file is the one the
  // SHA-384 signature covers.
  const Outcome out = VerifyStream(2, bytes, 0, hash_types::kSha1, Bytes(20, 0x5a));
  EXPECT_EQ(out.result, 1) << Lines();
  // The mask looks at bits 0x01, 0x04 and 0x20: the first and last must be set and 0x04 must be
  // clear. 0xa1 would pass, since 0xa1 & 0x25 is 0x21, while the 5 of a trusted file would not.
  EXPECT_EQ(out.flags & 0x25u, 0x21u) << out.flags;
  // Pins the reason as well as the verdict: the file must be refused because the two kinds of
  // digest cannot be compared, not through some other error.
  EXPECT_NE(Lines().find("cannot be compared"), std::string::npos) << Lines();
  // A supplied SHA-256 of a SHA-256 signature is compared as the file's own.
  const std::string signed256 = Sign(fixture_->Path("pe.exe"), dir.Path("sha256.exe"));
  const Octets bytes256 = ReadFileBytes(signed256);
  // The right digest of the right kind is accepted, which shows that the refusal above does not
  // hit every supplied hash.
  EXPECT_EQ(VerifyStream(1, bytes256, 0, hash_types::kSha256, Unhex(PeerDigest(signed256))).result, 0) << Lines();
  // The right length with a wrong value, so it is the comparison that fails and not a check of the
  // size.
  EXPECT_EQ(VerifyStream(1, bytes256, 0, hash_types::kSha256, Bytes(32, 0x5a)).flags, 0x21u) << Lines();
}

TEST_F(FileSignatureVerifierTest, SuppliedHashWithoutTheEmbeddedCheckLeavesTheStreamAlone) {
  auto stream = zun::testing::MakeTestStream(ReadFileBytes(fixture_->Path("pe.exe")));
  const Bytes sha1(20, 0x11);
  const Outcome out = Verify(2, "", stream.get(), verification_flags::kNoEmbeddedSignature, hash_types::kSha1, sha1);
  EXPECT_EQ(out.result, 1) << Lines();
  EXPECT_EQ(out.flags, 0u);
  // With a digest supplied and the embedded check turned off, nothing in the stream is needed, so
  // it must be neither read nor moved.
  EXPECT_EQ(stream->reads, 0);
  EXPECT_EQ(stream->seeks, 0);
  // The catalogs are asked under the supplied digest, which goes back combined.
  EXPECT_EQ(out.hashType, hash_types::kCombined);
  // One digest was supplied, so the combined form ends after it: 6 + 20 = 26 bytes, without the
  // SHA-256 and MD5 parts of the full layout.
  EXPECT_EQ(out.hash, Hex(Bytes{'C', 'O', 'M', 'B', 1, 0}) + Hex(sha1));
}

// Points TMPDIR at a given directory for the length of a scope and puts the earlier state back.
// The environment belongs to the whole process, so scopes must end in the reverse order of their
// start.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const std::string& path) {
    const char* old = std::getenv("TMPDIR");
    // Being unset is remembered apart from the value, because a variable that is unset is not the
    // same as one that is empty.
    had_ = old != nullptr;
    // Copied at once: the pointer from `getenv` may become invalid when `setenv` replaces the
    // variable.
    if (had_) old_ = old;
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~TemporaryDirectory() {
    if (had_) ::setenv("TMPDIR", old_.c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// The names in a directory without "." and "..". A directory that cannot be opened gives an empty
// list, the same as an empty one.
std::vector<std::string> Entries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir))
    if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
  ::closedir(dir);
  // `readdir` promises no order, so the names are sorted to make comparisons with a fixed list
  // dependable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FileSignatureVerifierTest, StreamOfNoKnownFormatIsCopiedPrivatelyAndTheCopyDeleted) {
  testing::TempDir tmp;
  testing::TempDir elsewhere;
  // Declared after `tmp`, so it is destroyed first and TMPDIR no longer names that directory when
  // `tmp` ends.
  TemporaryDirectory scope(tmp.path());
  // `Adopt` takes over the reference that `new` gives, without adding another.
  auto stream = InterfacePtr<RecordingStream>::Adopt(new RecordingStream(zun::testing::PatternBytes(20000)));
  const Outcome out = Verify(2, "", stream.get(), verification_flags::kWholeFileMd5);
  // The copy is judged by name: the trust provider knows no such subject.
  EXPECT_EQ(out.result, 1) << Lines();
  EXPECT_EQ(out.flags, 0xa1u);
  // Reads made while the format is being looked for come first and are not pinned; the last three
  // are the copy. 20000 bytes in blocks of 8192 are 8192 + 8192 + 3616.
  ASSERT_GE(stream->reads.size(), 3u);
  EXPECT_EQ(std::vector<std::uint32_t>(stream->reads.end() - 3, stream->reads.end()),
            (std::vector<std::uint32_t>{8192, 8192, 3616}));
  // An MD5 is 16 bytes, so 32 hex digits. Its presence shows that the whole-file hash is also
  // delivered on the road through the copy.
  EXPECT_EQ(out.additionalHash.size(), 32u);
  EXPECT_NE(Lines().find("verifying signature by io via copy..."), std::string::npos) << Lines();
  // TMPDIR points here, so an empty directory after the call means the private copy was removed.
  EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{});

  // A link planted at the name the copy will draw first is left alone: the
  // copy goes to another name, the link's target keeps its content.
  WriteFileBytes(elsewhere.Path("target"), Octets{'k', 'e', 'e', 'p'});
  ASSERT_EQ(::symlink(elsewhere.Path("target").c_str(), tmp.Path("iocPLANTD").c_str()), 0);
  // Makes the first name drawn "iocPLANTD", the name of the link, so the collision is certain and
  // not left to chance.
  platform::FixNextTemporaryNameForTesting("PLANTD");
  auto again = InterfacePtr<RecordingStream>::Adopt(new RecordingStream(zun::testing::PatternBytes(20000)));
  EXPECT_EQ(Verify(1, "", again.get()).result, 1) << Lines();
  EXPECT_EQ(ReadFileBytes(elsewhere.Path("target")), (Octets{'k', 'e', 'e', 'p'}));
  // The link is still there and nothing stands beside it: the copy went to another name, and the
  // cleanup removed that copy and not the link.
  EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{"iocPLANTD"});

  // An empty stream makes no copy.
  EXPECT_EQ(VerifyStream(1, {}).result, 1);
  EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{"iocPLANTD"});
}

TEST_F(FileSignatureVerifierTest, NullAndEmptyArgumentsAreRefused) {
  IMetroApplicationVerifier* metro = nullptr;
  IApplicationPackageProcessorFactory* packages = nullptr;
  ASSERT_EQ(v1_->QueryInterface(IMetroApplicationVerifier::kIid, reinterpret_cast<void**>(&metro)), results::kOk);
  ASSERT_EQ(v1_->QueryInterface(IApplicationPackageProcessorFactory::kIid, reinterpret_cast<void**>(&packages)),
            results::kOk);
  // A usable stream, so that in each stream case the null argument is the one thing to refuse.
  auto stream = zun::testing::MakeTestStream(Octets(10, 1));
  VerificationParams params;
  VerificationResults results;
  VerificationParams2 params2;
  VerificationResults2 results2;
  ApplicationVerificationResult application;
  // Starts as a value that is not null and is not dereferenced, so the check after the calls can
  // show that a refused call cleared it.
  IApplicationPackageProcessor* processor = reinterpret_cast<IApplicationPackageProcessor*>(1);
  // The calls that use this name also pass a null pointer and are refused before the file is
  // looked at, so it does not matter whether it exists.
  const wstring_t name(u"/etc/hostname");
  const std::function<result_t()> cases[] = {
      [&] { return v1_->VerifySignatureByFilename(wstring_t(), &params, &results); },
      [&] { return v1_->VerifySignatureByFilename(name, nullptr, &results); },
      [&] { return v1_->VerifySignatureByFilename(name, &params, nullptr); },
      [&] { return v1_->VerifySignatureByIo(nullptr, &params, &results); },
      [&] { return v1_->VerifySignatureByIo(stream.get(), nullptr, &results); },
      [&] { return v1_->VerifySignatureByIo(stream.get(), &params, nullptr); },
      [&] { return v2_->VerifySignatureByFilename(nullptr, &params2, &results2); },
      [&] { return v2_->VerifySignatureByFilename(u"", &params2, &results2); },
      [&] { return v2_->VerifySignatureByFilename(u"/etc/hostname", nullptr, &results2); },
      [&] { return v2_->VerifySignatureByIo(nullptr, &params2, &results2); },
      [&] { return v2_->VerifySignatureByIo(stream.get(), &params2, nullptr); },
      [&] { return metro->Verify(wstring_t(), &application); },
      [&] { return metro->Verify(wstring_t(u"/tmp"), nullptr); },
      [&] { return packages->CreateApplicationPackageProcessor(nullptr, stream.get(), &processor); },
      [&] { return packages->CreateApplicationPackageProcessor(stream.get(), nullptr, &processor); },
      [&] { return packages->CreateApplicationPackageProcessor(stream.get(), stream.get(), nullptr); },
  };
  int index = 0;
  for (const auto& call : cases) EXPECT_EQ(call(), results::kInvalidArgument) << "case " << index++;
  // Cleared by the two refused calls that passed its address; the third passed null and had
  // nothing to clear.
  EXPECT_EQ(processor, nullptr);
  // A missing file is no verification; the second version clears the
  // signer's validity first all the same.
  EXPECT_EQ(v1_->VerifySignatureByFilename(wstring_t(u"/nonexistent/x.exe"), &params, &results),
            results::kFileNotFound);
  // Any value but 0 will do: it shows that the zeros below were written by the call and were not
  // there before.
  results2.validFrom = results2.validTo = 7;
  EXPECT_EQ(v2_->VerifySignatureByFilename(u"/nonexistent/x.exe", &params2, &results2), results::kFileNotFound);
  EXPECT_EQ(results2.validFrom, 0u);
  EXPECT_EQ(results2.validTo, 0u);
  metro->Release();
  packages->Release();
}

TEST_F(FileSignatureVerifierTest, UnreadableFileIsVerifiedThroughTheHostRootAndClosedOnce) {
  // Switching the user id needs root, and root itself would not be stopped by a mode of 0.
  if (::geteuid() != 0) GTEST_SKIP() << "a mode-000 file needs a switch to another user";
  testing::TempDir dir;
  const std::string path = Sign(fixture_->Path("pe.exe"), dir.Path("closed.exe"));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // The other user must be able to enter the directory. Otherwise the attribute query would fail
  // and the answer would be `kFileNotFound`, without the denied open that this test is about.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // Runs in a child process because giving up root cannot be undone, and later steps still need
  // it. Each return value names one failed step, since the exit status is what the parent sees.
  const int status = InChild([&]() -> int {
    // Opened with the rights of the user the host runs as, before the switch.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 2;
    // The group goes first: once the user has changed, the process no longer has the right to
    // change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
    // Drops a root kept from earlier use, so that the verifier has to ask this test's provider.
    remoting::ForgetHostRootForTesting();
    HostCounts counts;
    DescriptorRoot root(fd, counts);
    RootProvider provider(&root, counts);
    ProviderLocator host(provider);
    locator_.more = &host;
    // Without a host root the verifier cannot read the file.
    VerificationParams params;
    VerificationResults results;
    // Two rounds over one root: the second shows that the root is reused while a new file object
    // is made and closed.
    for (int round = 0; round < 2; ++round) {
      // Emptied for every round, so the second cannot pass on flags left by the first.
      results = VerificationResults();
      const result_t r = v1_->VerifySignatureByFilename(wstring_t(Wide(path).c_str()), &params, &results);
      // Returns 10 for the first round and 11 for the second, so the status tells a failing first
      // fallback from a failing reuse.
      if (r != 0 || results.flags != 5) return 10 + round;
    }
    if (counts.name != Wide(path)) return 20;
    // One native file for each round, which also proves that both rounds went through the host and
    // did not open the path directly.
    if (counts.created != 2) return 21;
    if (counts.closed != 2) return 22;  // each object closed once
    if (counts.getRoot != 1) return 23;  // the second fallback asks for no service
    // The provider, the locator and the root are locals of this lambda, so the links to them are
    // cut before they go out of scope.
    locator_.more = nullptr;
    remoting::ForgetHostRootForTesting();
    return 0;
  });
  EXPECT_EQ(status, 0);
  // The host's own object system opens files with the process's rights,
  // which the switch took away: the access stays denied, and the object
  // that could not be finished is closed.
  const int denied = InChild([&]() -> int {
    host::HostObjectSystem system({});
    IServiceLocator* services = nullptr;
    if (host::CreateHostObjectsLocator(&system, &locator_, &ModuleGetter, &services) != 0) return 2;
    // The object system was set up while still root, but it opens the file after this switch and
    // so with the reduced rights.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
    remoting::ForgetHostRootForTesting();
    locator_.more = services;
    VerificationParams params;
    VerificationResults results;
    const result_t r = v1_->VerifySignatureByFilename(wstring_t(Wide(path).c_str()), &params, &results);
    // Unhooked before `services` is released, so the test locator does not keep a pointer to an
    // object that may be gone.
    locator_.more = nullptr;
    remoting::ForgetHostRootForTesting();
    services->Release();
    if (r != results::kAccessDenied) return 10;
    // Exactly one object made shows that the fallback was really tried, and that the denial does
    // not come from the first open alone.
    if (system.objects_made() != 1) return 11;
    // No object left open means that the one whose creation failed was closed as well; 12 reports
    // a leak.
    return system.objects_open() == 0 ? 0 : 12;
  });
  EXPECT_EQ(denied, 0);
}

}  // namespace
}  // namespace zun::filesystem_services
