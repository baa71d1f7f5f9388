// The three factories: names, paths, directories, deletion, interfaces.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "key_value_storage/testing/kv_testing.h"

namespace zun::data_storage {
namespace {

namespace fs = std::filesystem;
using testing::B;
using testing::S;
using testing::W;

// Obtains factories as a client would: from class id to object factory, from there to an instance,
// and then to its interfaces. Make returns an empty pointer when the lookup fails, and Named also
// gives the new factory its directory.
class FactoryTest : public testing::KeyValueStorageTest {
 protected:
  // A factory of `class_id` answering I.
  template <class I>
  InterfacePtr<I> Make(clsid_t class_id) {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(GetKeyValueStorageFactory(class_id, &factory), 0);
    InterfacePtr<I> made;
    // EXPECT_EQ records a failed lookup but does not stop the test, so the null factory must be
    // skipped here.
    if (factory) {
      EXPECT_EQ(factory->CreateInstance(&services, I::kIid, made.OutVoid()), 0);
    }
    return made;
  }
  // A factory with settings on `directory`.
  InterfacePtr<IKeyValueStorageFactory> Named(const std::u16string& directory,
                                              clsid_t class_id = class_ids::kKeyValueStorageFactory) {
    auto factory = Make<IKeyValueStorageFactory>(class_id);
    InterfacePtr<IKeyValueStorageFactoryConstruct> construct;
    // Both pointers refer to one object, so the directory set through the construct interface is
    // the one that CreateStorage on the returned interface uses.
    EXPECT_EQ(factory->QueryInterface(IKeyValueStorageFactoryConstruct::kIid, construct.OutVoid()),
              0);
    IndexedKeyValueStorageFactorySettings settings;
    settings.storagesRootPath = W(directory);
    EXPECT_EQ(construct->Construct(&settings), 0);
    return factory;
  }
  static mode_t ModeOf(const fs::path& path) {
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type bits but keeps the set-id and sticky bits, so comparing with
    // 0700 also fails when one of those is set.
    return info.st_mode & 07777;
  }
};

TEST_F(FactoryTest, StorageFilesLieInTheDirectoryUnderTheirNames) {
  // The test makes none of these directories itself, so each case also relies on CreateStorage
  // making the missing levels, four of them in the last case.
  const struct {
    std::u16string directory;
    const char* file;
  } cases[] = {
      {Wide("data"), "data/cfg.kvdb"},
      {Wide("slash") + u"/", "slash/cfg.kvdb"},     // no doubled separator
      {Wide("back") + u"\\sub", "back/sub/cfg.kvdb"},  // a backslash separates too
      {Wide("deep/one/two/three"), "deep/one/two/three/cfg.kvdb"},
  };
  for (const auto& c : cases) {
    auto factory = Named(c.directory);
    InterfacePtr<IKeyValueStorage> storage;
    ASSERT_EQ(factory->CreateStorage(W(u"cfg"), storage.Out()), 0) << Trace();
    EXPECT_TRUE(fs::is_regular_file(Path(c.file))) << c.file;
    EXPECT_TRUE(Traced("kv_st\tCreate succeeded for \"" + Path(c.file).string() + "\"") ||
                Traced("kv_st\tCreate succeeded for \"")) << Trace();
  }
  EXPECT_TRUE(Traced("kv_st\tCreating storage \"cfg\"")) << Trace();
  // This line stems from the first case, yet it is looked for after the last one, so the trace has
  // to accumulate over the whole test.
  EXPECT_TRUE(Traced("kv_st\tdata_storage::KeyValueStorageFactoryWithSettings::Construct: " +
                     Path("data").string()))
      << Trace();
}

TEST_F(FactoryTest, AnEmptyDirectoryIsTheCurrentOne) {
  const fs::path previous = fs::current_path();
  fs::current_path(Path(""));
  auto factory = Named(u"");
  InterfacePtr<IKeyValueStorage> storage;
  // EXPECT rather than ASSERT: a failure here must still reach the line that restores the current
  // directory, which the whole process shares.
  EXPECT_EQ(factory->CreateStorage(W(u"here"), storage.Out()), 0) << Trace();
  // Released while the current directory is still the one against which the relative path was
  // opened.
  storage.reset();
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_regular_file(Path("here.kvdb")));
}

TEST_F(FactoryTest, AnExistingStorageIsOpenedWithItsRecords) {
  auto factory = Named(Wide("data"));
  std::int64_t index = 0;
  {
    // The inner scope releases the first storage, so the second creation has to find the record in
    // the file and not in a live object. It also shows that creating over an existing database
    // keeps its contents.
    InterfacePtr<IKeyValueStorage> storage;
    ASSERT_EQ(factory->CreateStorage(W(u"cfg"), storage.Out()), 0);
    ASSERT_EQ(storage->Add(B("k"), B("v"), &index), 0);
  }
  InterfacePtr<IKeyValueStorage> again;
  ASSERT_EQ(factory->CreateStorage(W(u"cfg"), again.Out()), 0);
  Bytes value;
  ASSERT_EQ(again->GetByKey(B("k"), &value, &index), 0);
  EXPECT_EQ(S(value), "v");
}

TEST_F(FactoryTest, DeletingRemovesTheDatabaseAndItsCompanions) {
  auto factory = Named(Wide("data"));
  InterfacePtr<IKeyValueStorage> storage;
  // The storage stays open until after the deletion, because SQLite normally removes the "-wal"
  // and "-shm" files itself when the last connection closes, and there would then be no companions
  // left to delete.
  ASSERT_EQ(factory->CreateStorage(W(u"cfg"), storage.Out()), 0);
  std::int64_t index = 0;
  ASSERT_EQ(storage->Add(B("k"), B("v"), &index), 0);
  // While it is open, SQLite's log and shared index lie beside it.
  ASSERT_TRUE(fs::exists(Path("data/cfg.kvdb-wal")));
  ASSERT_TRUE(fs::exists(Path("data/cfg.kvdb-shm")));
  ASSERT_EQ(factory->DeleteStorage(W(u"cfg")), 0) << Trace();
  EXPECT_FALSE(fs::exists(Path("data/cfg.kvdb")));
  EXPECT_FALSE(fs::exists(Path("data/cfg.kvdb-wal")));
  EXPECT_FALSE(fs::exists(Path("data/cfg.kvdb-shm")));
  storage.reset();
  EXPECT_TRUE(Traced("kv_st\tDeleting storage \"cfg\""));
  EXPECT_TRUE(Traced("kv_st\tDelete succeeded for \"" + Path("data/cfg.kvdb").string() + "\""));

  // The database is gone by now, so the same call changes its answer from 0 to kNotFound.
  EXPECT_EQ(factory->DeleteStorage(W(u"cfg")), results::kNotFound);
  EXPECT_TRUE(Traced("kv_st\tDelete failed for \"" + Path("data/cfg.kvdb").string() +
                     "\", not found"));
  // Without its database, a companion is left alone.
  WriteFile("data/lone.kvdb-wal", "x");
  EXPECT_EQ(factory->DeleteStorage(W(u"lone")), results::kNotFound);
  EXPECT_TRUE(fs::exists(Path("data/lone.kvdb-wal")));
  // Nothing at all, not even the directory.
  EXPECT_EQ(Named(Wide("nowhere"))->DeleteStorage(W(u"cfg")), results::kNotFound);
  // Deleting uses the directory as it is. The path below a missing directory counts as not found,
  // and nothing is made on the way.
  EXPECT_FALSE(fs::exists(Path("nowhere")));

  // The file factory deletes by path.
  InterfacePtr<IKeyValueStorageFileDeleter> deleter;
  // Deleting by path is an interface of its own, reached from the creating one through
  // QueryInterface.
  ASSERT_EQ(files->QueryInterface(IKeyValueStorageFileDeleter::kIid, deleter.OutVoid()), 0);
  Open("by_path.kvdb");
  EXPECT_EQ(deleter->DeleteStorage(W(Wide("by_path.kvdb"))), 0);
  EXPECT_EQ(deleter->DeleteStorage(W(Wide("by_path.kvdb"))), results::kNotFound);
}

TEST_F(FactoryTest, ANameIsOneFileName) {
  // Made beforehand because the final check needs an existing directory to find empty; the refused
  // names would not have made it.
  fs::create_directory(Path("data"));
  for (clsid_t class_id :
       {class_ids::kKeyValueStorageFactory, class_ids::kProtectedKeyValueStorageFactory}) {
    auto factory = Named(Wide("data"), class_id);
    // The last name carries its length, 5, so that the zero inside it survives: n, u, l, zero, x.
    // Built from the bare literal, the string would end after "nul" and be a valid name.
    for (const std::u16string& name :
         {std::u16string(u"../escape"), std::u16string(u"a/b"), std::u16string(u"a\\b"),
          std::u16string(u"..\\escape"), std::u16string(u"nul\0x", 5)}) {
      InterfacePtr<IKeyValueStorage> storage;
      EXPECT_EQ(factory->CreateStorage(W(name), storage.Out()), results::kInvalidArgument);
      EXPECT_FALSE(storage);
      EXPECT_EQ(factory->DeleteStorage(W(name)), results::kInvalidArgument);
    }
  }
  // "../escape" below "data" would have landed here, beside the directory.
  EXPECT_FALSE(fs::exists(Path("escape.kvdb")));
  EXPECT_TRUE(fs::is_empty(Path("data")));
  EXPECT_TRUE(Traced("kv_st\tInvalidArgumentException - storage name: 0x80000046")) << Trace();
}

TEST_F(FactoryTest, SettingsAreTheDirectory) {
  auto factory = Make<IKeyValueStorageFactorySettings>(class_ids::kKeyValueStorageFactory);
  IndexedKeyValueStorageFactorySettings settings;
  // The old text shows that GetSettings overwrites the field: a factory that was never given a
  // directory must report an empty one.
  settings.storagesRootPath = W(u"left as it was");
  ASSERT_EQ(factory->GetSettings(&settings), 0);
  EXPECT_TRUE(settings.storagesRootPath.empty());
  settings.storagesRootPath = W(Wide("set"));
  ASSERT_EQ(factory->SetSettings(&settings), 0);
  IndexedKeyValueStorageFactorySettings read;
  ASSERT_EQ(factory->GetSettings(&read), 0);
  EXPECT_EQ(read.storagesRootPath, settings.storagesRootPath);
  EXPECT_TRUE(Traced("kv_st\tdata_storage::KeyValueStorageFactoryWithSettings::SetSettings: " +
                     Path("set").string()));
  InterfacePtr<IKeyValueStorageFactory> named;
  // Construct is never called on this object; the directory set through the settings interface
  // alone decides where the storage goes.
  ASSERT_EQ(factory->QueryInterface(IKeyValueStorageFactory::kIid, named.OutVoid()), 0);
  InterfacePtr<IKeyValueStorage> storage;
  ASSERT_EQ(named->CreateStorage(W(u"s"), storage.Out()), 0);
  EXPECT_TRUE(fs::exists(Path("set/s.kvdb")));
}

TEST_F(FactoryTest, TheProtectedDirectoryIsTheUsersAlone) {
  fs::create_directory(Path("open"));
  // This directory starts with mode 0777 and already exists, so the creating step is skipped and
  // the 0700 found later must come from PrepareDirectory. The second directory, "new/one/two",
  // covers the other way, where all levels are missing.
  fs::permissions(Path("open"), fs::perms::all);
  for (const char* directory : {"open", "new/one/two"}) {
    auto factory = Named(Wide(directory), class_ids::kProtectedKeyValueStorageFactory);
    InterfacePtr<IKeyValueStorage> storage;
    ASSERT_EQ(factory->CreateStorage(W(u"secret"), storage.Out()), 0) << Trace();
    EXPECT_EQ(ModeOf(Path(directory)), 0700u) << directory;
    struct stat info{};
    ASSERT_EQ(::stat(Path(directory).c_str(), &info), 0);
    // The owner and group are compared with the effective ids, since the factory is expected to
    // hand the directory to the user it acts as.
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_gid, ::getegid());
  }
  // The missing levels are made closed, so nobody could enter them before.
  EXPECT_EQ(ModeOf(Path("new")), 0700u);
  EXPECT_EQ(ModeOf(Path("new/one")), 0700u);

  // Without a directory there is nothing it could protect.
  auto none = Make<IKeyValueStorageFactory>(class_ids::kProtectedKeyValueStorageFactory);
  InterfacePtr<IKeyValueStorage> storage;
  EXPECT_EQ(none->CreateStorage(W(u"secret"), storage.Out()), results::kInvalidArgument);
}

TEST_F(FactoryTest, AnotherUsersDirectoryIsNotTakenOver) {
  // As root, a child that is "nobody" tries a directory of root's; any
  // other user tries the root directory.
  std::u16string directory = u"/";
  // Root may change anyone's directory, so running as root needs a prepared directory and a child
  // that gives up its rights. An ordinary user is refused at "/" directly.
  if (::geteuid() == 0) {
    fs::create_directory(Path("roots"));
    // These bits add up to 0755, so the child can pass through the test's directory to "roots".
    // Otherwise the refusal could come from the path lookup and not from the ownership of the
    // directory.
    fs::permissions(Path(""), fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
    directory = Wide("roots");
  }
  auto factory = Named(directory, class_ids::kProtectedKeyValueStorageFactory);
  // Giving up root cannot be undone, so it happens in a child process, which inherits the factory
  // already constructed above.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // A failed expectation in the child would not reach the parent's test run, so the exit code
  // carries the outcome: 0 for the expected refusal, 10 when the rights could not be dropped, 11
  // for any other answer. _exit skips the exit handlers copied from the parent.
  if (child == 0) {
    // The group is changed first, because after setuid the process would no longer have the right
    // to change it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    InterfacePtr<IKeyValueStorage> storage;
    // The directory exists, so PrepareDirectory is the step that refuses. The system error 5,
    // access denied in Win32 numbering, gives the result code and also appears in the traced
    // description.
    const result_t r = factory->CreateStorage(W(u"secret"), storage.Out());
    ::_exit(r == results::kAccessDenied && !storage && Traced("(sys error: 5)") ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // False when a signal ended the child; its exit status would mean nothing then.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FactoryTest, EachClassAnswersItsInterfaces) {
  // The two factories with settings work by name and the file factory by path, and neither kind
  // answers the other's creating interface. An iid of 0 yields an object as well.
  const struct {
    clsid_t class_id;
    iid_t iid;
    result_t answer;
  } cases[] = {
      {class_ids::kKeyValueStorageFactory, 0, 0},
      {class_ids::kKeyValueStorageFactory, IKeyValueStorageFactory::kIid, 0},
      {class_ids::kKeyValueStorageFactory, IKeyValueStorageFactoryConstruct::kIid, 0},
      {class_ids::kKeyValueStorageFactory, IKeyValueStorageFactorySettings::kIid, 0},
      {class_ids::kKeyValueStorageFactory, IKeyValueStorageFileFactory::kIid, results::kNoInterface},
      {class_ids::kProtectedKeyValueStorageFactory, IKeyValueStorageFactory::kIid, 0},
      {class_ids::kProtectedKeyValueStorageFactory, IKeyValueStorageFactorySettings::kIid, 0},
      {class_ids::kKeyValueStorageFileFactory, 0, 0},
      {class_ids::kKeyValueStorageFileFactory, IKeyValueStorageFileFactory::kIid, 0},
      {class_ids::kKeyValueStorageFileFactory, IKeyValueStorageFileDeleter::kIid, 0},
      {class_ids::kKeyValueStorageFileFactory, IKeyValueStorageFactory::kIid, results::kNoInterface},
  };
  for (const auto& c : cases) {
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetKeyValueStorageFactory(c.class_id, &factory), 0);
    // Starts as a non-null value, so the last check in the loop shows that a refused interface
    // writes null and does not just leave the pointer alone.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(&services, c.iid, &out), c.answer)
        << std::hex << c.class_id << " " << c.iid;
    // A successful CreateInstance hands over a reference, and with no smart pointer around this
    // raw one it must be released by hand.
    if (out) static_cast<IObject*>(out)->Release();
    EXPECT_EQ(out != nullptr, c.answer == 0);
  }
  IObjectFactory* factory = reinterpret_cast<IObjectFactory*>(1);
  EXPECT_EQ(GetKeyValueStorageFactory(0x12345678, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
}

TEST_F(FactoryTest, TheFileFactoryTakesPathsAsFileNames) {
  // Names SQLite would read as a URI or as no file at all are files here.
  const fs::path previous = fs::current_path();
  fs::current_path(Path(""));
  // Read as a URI, the first name would give a database in memory and the third would decode "%2F"
  // to "/" and point to "../out"; ":memory:" is SQLite's own name for a database without a file.
  for (const char16_t* name : {u"file:x.kvdb?mode=memory", u":memory:", u"file:..%2Fout"}) {
    InterfacePtr<IKeyValueStorage> storage;
    ASSERT_EQ(files->CreateStorage(W(name), storage.Out()), 0) << Trace();
    std::int64_t index = 0;
    // Writing a record makes sure that each storage is usable and not merely opened.
    ASSERT_EQ(storage->Add(B("k"), B("v"), &index), 0);
  }
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_regular_file(Path("file:x.kvdb?mode=memory")));
  EXPECT_TRUE(fs::is_regular_file(Path(":memory:")));
  EXPECT_TRUE(fs::is_regular_file(Path("file:..%2Fout")));
  EXPECT_FALSE(fs::exists(Path("").parent_path() / "out"));
  // No directory is made for a path.
  InterfacePtr<IKeyValueStorage> storage;
  // Unlike the factories with settings, this one has no step that makes directories, so the open
  // itself fails on the missing parent.
  EXPECT_EQ(files->CreateStorage(W(Wide("missing/dir/s.kvdb")), storage.Out()),
            results::kUnspecified);
  EXPECT_FALSE(fs::exists(Path("missing")));
}

}  // namespace
}  // namespace zun::data_storage
