// The module as a host sees it: loaded with dlopen, reached through its two
// exports only.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "zun/file_signature/file_hasher.h"
#include "zun/file_signature/signed_catalog_tools.h"
#include "zun/module.h"
#include "zun/module_classes.h"
#include "zun/system/ps_factory_registry.h"
#include "zun/rtl/trace.h"
#include "zun/system_info/principals.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature. Either way the leak
// test below can use the checker in its own process instead of valgrind.
#define ZUN_LEAK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature is tested in an inner #if because a preprocessor without __has_feature could not
// parse the call, even behind a defined() in the same condition.
#define ZUN_LEAK_SANITIZER 1
#endif
#endif
#if defined(ZUN_LEAK_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Class ids whose components this build carries.
const std::set<zun::clsid_t> kBuilt = {zun::class_ids::kPSFactoryRegistry,
                                       0x16fafd30,
                                       zun::class_ids::kSignedCatalogTools,
                                       0x45d26b24,
                                       0x9e242d65,
                                       0x50346620,
                                       0xcfc85774,
                                       0x4887d3f5,
                                       0x81ac2edf,
                                       0x1b494082,
                                       0x88130f32,
                                       0x002849bc,
                                       0x0bd71eb0,
                                       0xd7f83506,
                                       0x525425f5,
                                       0xe8a0f48b,
                                       0xca52fe06,
                                       0x7bbedf0d,
                                       0x27c14243,
                                       0x59e90960,
                                       0x79131e29,
                                       0x66053a85,
                                       0xa5fd79b7,
                                       0x0d08a85c,
                                       0x624d978f,
                                       0x6332d8fd,
                                       0x3d3c6b28,
                                       0xa762e747,
                                       0x3d9491cc,
                                       0xb25dc118,
                                       0x9ec3658a,
                                       0xd175b2a3,
                                       0x50bcfefb,
                                       0xb493890b,
                                       0xc916b7e2,
                                       0x7000ce82,
                                       0x6df6c1d8,
                                       0x3138f78d,
                                       0x51efb850,
                                       0xeb5102dc,
                                       0xb4cb1e28,
                                       0x38255634,
                                       0x13950c5e,
                                       0xd8990a41,
                                       0x87fb2816,
                                       0xf294e839,
                                       0xf897565b,
                                       0xbc40d42b,
                                       0xa126b8e4,
                                       0x10594d35,
                                       0xfdff45e2,
                                       0x6bbea5ca,
                                       0xd7eb7d14,
                                       0xf8a6f064,
                                       0x4c090ac5,
                                       0xcfe29d72,
                                       0x6fa1ce12,
                                       0x21c4b792,
                                       0xf092c894,
                                       0xe8e3bd9c,
                                       0x89a14d89,
                                       0x6c3802c3,
                                       0x618fa0f7,
                                       0xe9117943,
                                       0x2bceb3a9,
                                       0x7e38cec9,
                                       0x69dcd555,
                                       0x5284bbc5};

// Served only to a locator that offers the host's object system: without one
// the getter answers a failure of its own, not "not implemented".
const std::set<zun::clsid_t> kNeedHostObjects = {0x621f0cf0, 0x75dbfb2a, 0x311e10a1,
                                                 0xd008f851, 0x20318c3d, 0x869ef196,
                                                 0x325e6bc8, 0x119ee611, 0x025856de};

// Runs nm on the file and returns the bare names, one per line, in the order nm prints them. When
// the pipe cannot be opened the result is empty, and the export test then fails on its comparison
// instead of passing unnoticed.
std::string DefinedDynamicSymbols(const char* path) {
  std::string command = std::string("nm -D --defined-only ") + path;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      // A line such as "0000000000001139 T zunGetObjectFactory" is cut after its last space; the
      // newline that fgets keeps stays on as the separator. A name too long for the buffer arrives
      // in pieces: a later piece has no space, npos + 1 is 0, and the whole piece is appended,
      // which joins the name again.
      std::string s(line);
      auto space = s.rfind(' ');
      out += s.substr(space + 1);
    }
    pclose(pipe);
  }
  return out;
}

// Gives each test its own dlopen handle and the two entry points. A test must release the objects
// it made before it ends, because TearDown closes the handle without asking can_unload_.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the undefined symbols at once, so a missing one fails here and not in the
    // middle of a test. RTLD_LOCAL keeps the module's symbols out of the global scope, which
    // leaves dlsym as the way to them.
    handle_ = dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    get_ = reinterpret_cast<zunGetObjectFactory_t>(dlsym(handle_, "zunGetObjectFactory"));
    can_unload_ = reinterpret_cast<zunCanUnloadModule_t>(dlsym(handle_, "zunCanUnloadModule"));
    ASSERT_NE(get_, nullptr);
    ASSERT_NE(can_unload_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the handle may still be null.
    if (handle_) dlclose(handle_);
  }

  void* handle_ = nullptr;
  // Both pointers lead into the module's image and are valid only while handle_ is open.
  zunGetObjectFactory_t get_ = nullptr;
  zunCanUnloadModule_t can_unload_ = nullptr;
};

// Needs no loaded module: it reads the symbol table of the file on disk.
TEST(ModuleExports, OnlyTheTwoEntryPointsAreDefined) {
  const std::string symbols = DefinedDynamicSymbols(ZUN_MODULE_PATH);
  // Symbols of the sanitizer runtimes and the linker's own markers aside,
  // nothing of ours but the two exports.
  std::string ours;
  std::size_t start = 0;
  while (start < symbols.size()) {
    std::size_t end = symbols.find('\n', start);
    std::string name = symbols.substr(start, end - start);
    // Without a final newline, find gives npos: substr has then taken the rest, and setting start
    // to the size ends the loop.
    start = end == std::string::npos ? symbols.size() : end + 1;
    // Looking for "zun" anywhere in the name also catches mangled C++ names from the namespace,
    // which look like _ZN3zun..., so a class that loses its hidden visibility shows up here.
    if (name.rfind("zun", 0) == 0 || name.find("zun") != std::string::npos) ours += name + ",";
  }
  // The expected order is alphabetical because nm sorts by name unless told otherwise.
  EXPECT_EQ(ours, "zunCanUnloadModule,zunGetObjectFactory,");
}

// Walks the module's own component table and sorts each id into one of three outcomes: it needs
// host objects, it is built, or it is not implemented. An id added to the table therefore has to
// be entered in the matching set above, or the last branch expects kNotImplemented for it.
TEST_F(ModuleTest, EveryClassIdReachesItsGetter) {
  int ids = 0;
  for (const auto& component : zun::kModuleComponents) {
    for (zun::clsid_t id : component.class_ids) {
      ++ids;
      // A non-null marker: a getter that fails without writing its out parameter would leave 0x1
      // behind, and the null checks below would notice.
      zun::IObjectFactory* first = reinterpret_cast<zun::IObjectFactory*>(0x1);
      const zun::result_t r = get_(nullptr, id, &first);
      // This set is looked at first. With the null locator the getter has to fail, but with a code
      // other than kNotImplemented, which would mean that nobody claimed the id.
      if (kNeedHostObjects.count(id)) {
        EXPECT_TRUE(zun::Failed(r) && r != zun::results::kNotImplemented) << std::hex << id;
        EXPECT_EQ(first, nullptr);
      } else if (kBuilt.count(id)) {
        // A fatal assertion, since first is dereferenced further down.
        ASSERT_EQ(r, zun::results::kOk) << std::hex << id;
        zun::IObjectFactory* second = nullptr;
        ASSERT_EQ(get_(nullptr, id, &second), zun::results::kOk);
        // Asking twice must give the same factory: it is one shared object, not a new one for each
        // call.
        EXPECT_EQ(first, second);
        // One Release for each of the two successful calls. Both return 0, so the factory keeps no
        // count that falls from 2 to 1.
        EXPECT_EQ(first->Release(), 0u);
        EXPECT_EQ(first->Release(), 0u);
      } else {
        EXPECT_EQ(r, zun::results::kNotImplemented) << component.name << std::hex << id;
        EXPECT_EQ(first, nullptr);
      }
    }
  }
  // Pins the size of the table, so that a component or id dropped by accident fails the test even
  // though the loop would simply skip it. Change the number together with the table.
  EXPECT_EQ(ids, 76);
}

TEST_F(ModuleTest, ForeignIdsAreNotImplemented) {
  // Both ends of the 32-bit range and one value between them, none of which a component may claim.
  // The marker pointer must come back as null here too.
  for (zun::clsid_t id : {0u, 0x12345678u, 0xffffffffu}) {
    zun::IObjectFactory* factory = reinterpret_cast<zun::IObjectFactory*>(0x1);
    EXPECT_EQ(get_(nullptr, id, &factory), zun::results::kNotImplemented);
    EXPECT_EQ(factory, nullptr);
  }
}

// A locator with only what an object needs, on the stack.
template <class I>
struct Flat : I {
  // The counts are constant because the object's lifetime is that of its stack frame. Nothing here
  // deletes it, and it has to outlive every module object that was given a pointer to it.
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  // Answers every iid with itself, whatever was asked for.
  zun::result_t QueryInterface(zun::iid_t, void** out) override {
    *out = this;
    return 0;
  }
};

// Uses the process's malloc family, so a block the module takes through this allocator and never
// frees is visible to the leak checkers.
struct Allocator : Flat<zun::IAllocator> {
  void* Alloc(std::size_t n) override { return std::malloc(n); }
  void* Realloc(void* p, std::size_t n) override { return std::realloc(p, n); }
  void Free(void* p) override { std::free(p); }
};

struct Tracer : Flat<zun::ITracer> {
  // Answers kNotMatched and leaves the buffer pointer unwritten, so the module's trace calls get
  // no record to fill.
  zun::result_t BeginRecord(std::uint32_t, char**, std::uint32_t) override {
    return zun::results::kNotMatched;
  }
  zun::result_t CommitRecord(char*, std::uint32_t) override { return 1; }
};

// Offers the allocator and the tracer and nothing else. Tests that expect a creation to fail for
// want of a host service rely on that refusal.
struct Locator : Flat<zun::IServiceLocator> {
  zun::result_t GetInterface(zun::iid_t iid, std::uint32_t, void** out) override {
    // The comma expression stores the pointer first and then returns 0, the success code.
    if (iid == zun::IAllocator::kIid) return *out = &allocator, 0;
    if (iid == zun::ITracer::kIid) return *out = &tracer, 0;
    *out = nullptr;
    return zun::results::kNoInterface;
  }
  Allocator allocator;
  Tracer tracer;
};

// Follows the unload answer through one object's life: kOk before it, still kOk with only a
// factory in hand, kFalse while the object lives, and kOk again after its last Release.
TEST_F(ModuleTest, LiveObjectsBlockUnloading) {
  Locator locator;
  EXPECT_EQ(can_unload_(), zun::results::kOk);
  zun::IObjectFactory* factory = nullptr;
  ASSERT_EQ(get_(&locator, zun::class_ids::kPSFactoryRegistry, &factory), 0);
  EXPECT_EQ(can_unload_(), zun::results::kOk);  // a factory is not an object
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(&locator, zun::IPSFactoryRegistry::kIid, &object), 0);
  // The answer is compared with the exact code, because a host has to treat anything but kOk as a
  // reason to keep the module loaded.
  EXPECT_EQ(can_unload_(), zun::results::kFalse);
  static_cast<zun::IPSFactoryRegistry*>(object)->Release();
  EXPECT_EQ(can_unload_(), zun::results::kOk);
}

TEST_F(ModuleTest, TheFormatRecognizerNeedsTheHostsEnvironment) {
  Locator locator;  // no IHostEnvironment: the registry cannot be found
  zun::IObjectFactory* factory = nullptr;
  // Getting the factory succeeds with this poor locator; the missing environment matters only when
  // an instance is created.
  ASSERT_EQ(get_(&locator, 0x7e38cec9, &factory), 0);
  // A non-null marker, so the null check below proves that the failed creation cleared the out
  // pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(&locator, 0x326456fa, &object), zun::results::kUnexpected);
  EXPECT_EQ(object, nullptr);
  // A creation that fails halfway must not leave a counted object behind, or the module could
  // never be unloaded.
  EXPECT_EQ(can_unload_(), zun::results::kOk);
}

TEST_F(ModuleTest, TheFileHasherRefusesANullStream) {
  Locator locator;
  zun::IObjectFactory* factory = nullptr;
  ASSERT_EQ(get_(&locator, zun::class_ids::kFileSha256Hasher, &factory), 0);
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(&locator, zun::IFileHasher::kIid, &object), 0);
  auto* hasher = static_cast<zun::IFileHasher*>(object);
  // The digest buffer is a valid one, which leaves the null stream as the only bad argument.
  std::uint8_t digest[zun::IFileHasher::kDigestSize] = {};
  EXPECT_EQ(hasher->Calculate(nullptr, digest), zun::results::kInvalidArgument);
  hasher->Release();
  EXPECT_EQ(can_unload_(), zun::results::kOk);
}

TEST_F(ModuleTest, TheSignedCatalogToolsRefuseACategoryOutsideTheirDirectory) {
  Locator locator;
  zun::IObjectFactory* factory = nullptr;
  ASSERT_EQ(get_(&locator, zun::class_ids::kSignedCatalogTools, &factory), 0);
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(&locator, zun::ISignedCatalogTools::kIid, &object), 0);
  auto* tools = static_cast<zun::ISignedCatalogTools*>(object);
  // The category "../x" would step out of the directory. The exact code is compared because the
  // catalog path does not exist either, and a check for just any failure could be met by that.
  EXPECT_EQ(tools->RegisterCatalog(u"/nonexistent.cat", u"../x"), zun::ResultCode(0x80000046));
  tools->Release();
  // The refused call must not have left an object alive in the module.
  EXPECT_EQ(can_unload_(), zun::results::kOk);
}

// Opens the module without the fixture, because the test itself has to give back the last handle
// and look at what remains.
TEST(ModuleUnload, DlcloseReallyUnloads) {
  void* handle = dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto get = reinterpret_cast<zunGetObjectFactory_t>(dlsym(handle, "zunGetObjectFactory"));
  zun::IObjectFactory* factory = nullptr;
  // Fetching a factory first makes the module run some of its code, so the unload is tried on a
  // used image and not on an untouched one.
  ASSERT_EQ(get(nullptr, zun::class_ids::kPSFactoryRegistry, &factory), 0);
  // A result of 0 says only that the handle was given back; the loader may still keep the image.
  // That is why the next step probes for it.
  ASSERT_EQ(dlclose(handle), 0);
  // Static teardown ran and the image is gone: nothing pins it in memory.
  EXPECT_EQ(dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// Tells whether a library is already loaded, without loading it. A successful RTLD_NOLOAD adds a
// reference, which the dlclose returns, so the probe changes nothing.
bool InTheProcess(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// The directory library (and GnuTLS, which it brings) comes with the first
// directory search, not with the module, and stays when the module goes:
// GnuTLS's thread-local storage must outlive the threads that touched it.
TEST(ModuleUnload, TheDirectoryLibraryComesWithASearchAndStays) {
  // The library stays once loaded, so this test means something only while no earlier test in the
  // process has made a directory search. The check makes such an ordering fail loudly.
  ASSERT_FALSE(InTheProcess("libldap-2.5.so.0")) << "another test of this process loaded it";
  void* handle = dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_FALSE(InTheProcess("libldap-2.5.so.0"));
  EXPECT_FALSE(InTheProcess("libgnutls.so.30"));
  auto get = reinterpret_cast<zunGetObjectFactory_t>(dlsym(handle, "zunGetObjectFactory"));
  auto can_unload = reinterpret_cast<zunCanUnloadModule_t>(dlsym(handle, "zunCanUnloadModule"));
  Locator locator;
  zun::IObjectFactory* factory = nullptr;
  ASSERT_EQ(get(&locator, zun::class_ids::kPrincipalEnumerator, &factory), 0);
  void* object = nullptr;
  ASSERT_EQ(factory->CreateInstance(&locator, zun::IPrincipalEnumerator::kIid, &object), 0);
  auto* enumerator = static_cast<zun::IPrincipalEnumerator*>(object);
  zun::IPrincipalIterator* iterator = nullptr;
  // Nothing listens there: the search gets as far as the connection (8250,
  // a platform failure) before it fails.
  EXPECT_EQ(enumerator->CreateIterator(zun::wstring_t(u"127.0.0.1:1"),
                                       zun::principal_sources::kUsers, &iterator),
            zun::results::kPlatformUnspecified);
  // A failed search must hand out no iterator, so there is nothing to release but the enumerator.
  EXPECT_EQ(iterator, nullptr);
  enumerator->Release();
  // The search failed, yet the library is in the process now: the attempt alone brings it in.
  EXPECT_TRUE(InTheProcess("libldap-2.5.so.0"));
  // The library that stays does not count as a live object of the module.
  ASSERT_EQ(can_unload(), zun::results::kOk);
  ASSERT_EQ(dlclose(handle), 0);
  EXPECT_EQ(dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
  // Checked again after the module has gone, so it is not the module's own handle that keeps the
  // library loaded.
  EXPECT_TRUE(InTheProcess("libldap-2.5.so.0"));
  EXPECT_TRUE(InTheProcess("libgnutls.so.30"));
}

// Loads the module, has the scheduler take the system clock (its creation
// then fails for want of the host's storage) and unloads the module.
void UseTheSystemClockAndUnload() {
  // The assertions in this helper return from the helper only; a caller goes on to its next
  // statement after a failure.
  void* handle = dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto get = reinterpret_cast<zunGetObjectFactory_t>(dlsym(handle, "zunGetObjectFactory"));
  auto can_unload = reinterpret_cast<zunCanUnloadModule_t>(dlsym(handle, "zunCanUnloadModule"));
  Locator locator;
  zun::IObjectFactory* factory = nullptr;
  ASSERT_EQ(get(&locator, 0xa762e747, &factory), 0);
  void* scheduler = nullptr;
  // Either outcome is accepted, since the clock has been taken by then. Should the creation
  // succeed, the object is released so that the unload below is allowed.
  if (factory->CreateInstance(&locator, 0, &scheduler) == 0)
    static_cast<zun::IObject*>(scheduler)->Release();
  ASSERT_EQ(can_unload(), zun::results::kOk);
  ASSERT_EQ(dlclose(handle), 0);
  ASSERT_EQ(dlopen(ZUN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// What the module made for itself goes with it: a host that loads and
// unloads it again and again does not grow.
TEST(ModuleUnload, TheSystemClockGoesWithTheModule) {
  // The valgrind run below starts this same test again with the variable set. The child does only
  // the load and unload; without this branch it would start another valgrind, and so on.
  if (std::getenv("ZUN_MODULE_TEST_UNDER_VALGRIND")) {
    UseTheSystemClockAndUnload();
    return;
  }
#if defined(ZUN_LEAK_SANITIZER)
  UseTheSystemClockAndUnload();
  // The recoverable check returns non-zero when it finds leaks and lets the process go on, so the
  // finding becomes an ordinary test failure.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the module left memory behind";
#elif defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "no leak checker beside ThreadSanitizer";
#else
  // The shell's exit status is non-zero when valgrind is not on the path, and the test is then
  // skipped, not failed.
  if (std::system("command -v valgrind >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "valgrind is not installed";
  const std::string log = ::testing::TempDir() + "module_unload_valgrind.log";
  // The executable is named by this process's id, for example /proc/4242/exe, because /proc/self
  // would mean whichever process opens it. The exit code 9 is needed since valgrind otherwise
  // passes on the program's own status, which is 0 even with leaks. Only definite and indirect
  // losses count as errors.
  const std::string command =
      "ZUN_MODULE_TEST_UNDER_VALGRIND=1 valgrind -q --leak-check=full "
      "--errors-for-leak-kinds=definite,indirect --error-exitcode=9 /proc/" +
      std::to_string(::getpid()) +
      "/exe --gtest_filter=ModuleUnload.TheSystemClockGoesWithTheModule >" + log + " 2>&1";
  // This is a wait status, not an exit code: an exit with 9 appears as 2304 on Linux. Comparing
  // with 0 covers leaks, a failed child test and a crash alike.
  const int status = std::system(command.c_str());
  std::string output;
  // If the log cannot be opened, output stays empty and the status alone decides.
  if (FILE* in = std::fopen(log.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, in)) output += line;
    std::fclose(in);
  }
  // The log can go before the check, since its text is already in output for the failure message.
  std::remove(log.c_str());
  EXPECT_EQ(status, 0) << output;
#endif
}

}  // namespace
