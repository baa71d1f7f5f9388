/*
 * Builds the signed images that the signature tests read and asks osslsigncode for its own view of
 * them. Each fixture getter hands its script to MakeFixture, which takes a finished directory from
 * the build tree's cache or runs the script to make one, and the getter keeps the path for the
 * life of the process. The file helpers and fixture makers throw on failure, while RunCommand, on
 * which the tool calls rest, reports it as an exit status.
 */
#include "filesystem_services/source/file_signature_verifier/testing/signing_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace zun::filesystem_services::testing {
namespace {

namespace fs = std::filesystem;

// "2.9" from "osslsigncode 2.9, using: ..."; empty when there is none.
std::string OsslsigncodeVersion() {
  std::string out;
  if (RunCommand("osslsigncode --version 2>/dev/null", &out) != 0) return {};
  std::istringstream words(out);
  std::string name, version;
  // Splits at blanks, so the version arrives as "2.9," and the loop below cuts the comma off.
  words >> name >> version;
  if (name != "osslsigncode") return {};
  while (!version.empty() && (version.back() == ',' || version.back() == ':')) version.pop_back();
  return version;
}

// Major and minor of "M.N[...]"; false when it is not a version.
bool MajorMinor(const std::string& version, int& major, int& minor) {
  // Reads the two leading numbers and ignores the rest: "2.10.1" gives 2 and 10, and an empty
  // string fails.
  return std::sscanf(version.c_str(), "%d.%d", &major, &minor) == 2;
}

bool Have(const char* tool) {
  return RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string MissingSigningTools() {
  for (const char* tool : {"openssl", "i686-w64-mingw32-gcc", "x86_64-w64-mingw32-gcc"}) {
    if (!Have(tool)) return std::string("the signing fixture needs ") + tool;
  }
  const std::string found = OsslsigncodeVersion();
  int major = 0, minor = 0, needed_major = 0, needed_minor = 0;
  MajorMinor(kNeededOsslsigncode, needed_major, needed_minor);
  // Compared as numbers, not as text: 2.10 passes against 2.6, which a string comparison would
  // refuse.
  if (!MajorMinor(found, major, minor) ||
      (major < needed_major || (major == needed_major && minor < needed_minor))) {
    return std::string("the signing fixture needs osslsigncode ") + kNeededOsslsigncode +
           " or later (found " + (found.empty() ? "none" : found) + ")";
  }
  return {};
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t n;
  // Read to the end even without `output`, so that the command neither stalls on a full pipe nor
  // is cut off by an early close.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    if (output) output->append(buffer, n);
  }
  const int status = ::pclose(pipe);
  // A command killed by a signal has no exit status and answers -1, like a pipe that did not open.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> SigningFixture::Read(std::string_view name) const {
  return ReadFileBytes(Path(name));
}

namespace {

// The fixture `script` makes, made once per build tree under `prefix`.
SigningFixture MakeFixture(const std::string& script, const std::string& prefix) {
  // Keyed by the script's text, so an edited script makes a new fixture.
  const std::size_t key = std::hash<std::string>{}(FileText(script));
  const fs::path final_dir = fs::path(ZUN_FIXTURE_CACHE_DIR) / (prefix + std::to_string(key));
  // `done` is made last, so a directory without it is not taken for a fixture.
  if (!fs::exists(final_dir / "done")) {
    fs::create_directories(final_dir.parent_path());
    // Made aside and renamed into place: a process that loses the race
    // takes the winner's.
    const fs::path scratch =
        final_dir.string() + ".tmp" + std::to_string(static_cast<long>(::getpid()));
    fs::remove_all(scratch);
    // `touch` runs only when the script succeeds, and 2>&1 brings the script's error text into the
    // log for the exception.
    const std::string command = "bash '" + script + "' '" + scratch.string() + "' 2>&1 && touch '" +
                                (scratch / "done").string() + "'";
    std::string log;
    if (RunCommand(command, &log) != 0) {
      fs::remove_all(scratch);
      throw std::runtime_error(fs::path(script).filename().string() + " failed: " + log);
    }
    std::error_code ignored;
    // A rename onto the winner's filled directory fails and the error is dropped; the scratch copy
    // is then removed, and the check for `done` decides whether there is a fixture.
    fs::rename(scratch, final_dir, ignored);
    fs::remove_all(scratch, ignored);
    if (!fs::exists(final_dir / "done")) throw std::runtime_error("no fixture of " + script);
  }
  return SigningFixture{final_dir.string()};
}

}  // namespace

const SigningFixture& GetSigningFixture() {
  // Initialised once per process, even when several threads call; if MakeFixture throws, the next
  // call tries again.
  static const SigningFixture fixture = MakeFixture(ZUN_SIGNING_FIXTURE_SCRIPT, "signing-");
  return fixture;
}

const SigningFixture& GetTrustFixture() {
  static const SigningFixture fixture = MakeFixture(ZUN_TRUST_FIXTURE_SCRIPT, "trust-");
  return fixture;
}

const SigningFixture& GetLongChainFixture() {
  static const SigningFixture fixture = MakeFixture(ZUN_LONG_CHAIN_FIXTURE_SCRIPT, "long-chain-");
  return fixture;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zun-fsv-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so `pattern` holds the real path only after the
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<PeerCase> PeerTable(const SigningFixture& trust, const TempDir& dir) {
  std::vector<std::uint8_t> flipped = trust.Read("good-ts.exe");
  // `at` throws when the image is shorter than 0x411 bytes; the XOR changes one bit and leaves the
  // size alone.
  flipped.at(0x410) ^= 1;
  WriteFileBytes(dir.Path("flipped.exe"), flipped);
  std::vector<PeerCase> cases;
  for (const char* name : {"good.exe", "good-ts.exe", "good-cs.exe", "revoked.exe", "foreign.exe", "wrong-usage.exe",
                           "expired-nots.exe", "expired-ts.exe", "expired-selfts.exe", "pe.exe", "expired-cs.exe",
                           "expired-latets.exe"})
    cases.push_back({trust.Path(name), false});
  cases.push_back({dir.Path("flipped.exe"), false});
  cases.push_back({trust.Path("md5-cert.exe"), true});
  cases.push_back({trust.Path("sha1-1024.exe"), true});
  return cases;
}

bool PeerVerifies(const SigningFixture& trust, const std::string& path) {
  // The test root serves both the signer's chain and the time stamp's; only exit status 0 counts
  // as verified.
  return RunCommand("osslsigncode verify -CAfile '" + trust.Path("root.crt") + "' -TSA-CAfile '" +
                    trust.Path("root.crt") + "' -CRLfile '" + trust.Path("intermediate.crl") + "' -in '" + path +
                    "' >/dev/null 2>&1") == 0;
}

int InChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream buffers copied from the parent, which could otherwise
  // take effect twice. Only the low eight bits of the result survive, so 256 would come back as 0.
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

bool MakeCabinetAndDatabase(const TempDir& dir) {
  if (RunCommand("command -v gcab >/dev/null && command -v wixl >/dev/null") != 0) return false;
  WriteFileBytes(dir.Path("a.txt"), std::vector<std::uint8_t>(30000, 'a'));
  // Run inside the directory, so that the bare name a.txt is enough here and for the Source in the
  // installer description.
  if (RunCommand("cd '" + dir.path() + "' && gcab -c plain.cab a.txt >/dev/null 2>&1") != 0) return false;
  const std::string wxs =
      "<?xml version='1.0'?><Wix xmlns='http://schemas.microsoft.com/wix/2006/wi'>"
      "<Product Id='*' Name='T' Language='1033' Version='1.0.0' Manufacturer='T' "
      "UpgradeCode='12345678-1234-1234-1234-123456789012'><Package InstallerVersion='200' Compressed='yes'/>"
      "<Media Id='1' Cabinet='a.cab' EmbedCab='yes'/><Directory Id='TARGETDIR' Name='SourceDir'>"
      "<Directory Id='ProgramFilesFolder'><Directory Id='D' Name='T'><Component Id='C' Guid='*'>"
      "<File Id='F' Source='a.txt'/></Component></Directory></Directory></Directory>"
      "<Feature Id='M' Level='1'><ComponentRef Id='C'/></Feature></Product></Wix>";
  WriteFileBytes(dir.Path("t.wxs"), std::vector<std::uint8_t>(wxs.begin(), wxs.end()));
  return RunCommand("cd '" + dir.path() + "' && wixl -o plain.msi t.wxs >/dev/null 2>&1") == 0;
}

std::string PeerDigest(const std::string& path) {
  std::string out;
  // The exit status is ignored: a digest can be printed even when the verification itself fails,
  // as it may without a trusted root.
  RunCommand("osslsigncode verify -in '" + path + "' 2>&1", &out);
  std::smatch m;
  // The order matters: the general label is tried only when the installer one is absent.
  if (!std::regex_search(out, m, std::regex("Calculated DigitalSignature *: *([0-9A-Fa-f]+)")) &&
      !std::regex_search(out, m, std::regex("Calculated message digest *: *([0-9A-Fa-f]+)")))
    return "";
  std::string hex = m[1];
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace zun::filesystem_services::testing
