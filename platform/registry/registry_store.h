// Internal to platform/registry: the keys of one root and view, kept in one
// file that several processes share.
//
// A change takes the exclusive lock of the file (flock on "<file>.lock", a
// file never replaced), reloads the keys when another process has replaced
// the file since they were read, applies the change to a copy, writes the
// copy to "<file>.tmp", fsyncs it and renames it over the file. A read takes
// the shared lock and reloads in the same way. Readers never see half a
// file, and a failed write leaves file and memory as they were.
//
// The store keeps the file it last read open: while it does, the file's
// inode number cannot be given to another file, so "same device, inode,
// size and change times" reliably means "not replaced".
//
// A file that does not parse is never overwritten: every call answers 1015
// (registry corrupt) until the file is repaired or removed.
//
// Not thread-safe: the caller serialises calls (registry.cc holds the
// layer's mutex).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/registry/registry_tree.h"

struct stat;

namespace zun::platform::detail {

class RegistryStore {
 public:
  // `root_name` heads every section of the file ("HKEY_CURRENT_USER");
  // `file_name` is the file's name in the directory ("HKEY_CURRENT_USER.reg").
  RegistryStore(std::string root_name, std::string file_name);
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // Points the store at `directory` and forgets the keys read so far, so
  // that handles opened before see their keys as deleted. An empty
  // directory makes every call answer 3 (path not found).
  void SetDirectory(std::string directory);
  const std::string& directory() const { return directory_; }
  std::string FilePath() const { return directory_ + "/" + file_name_; }

  // Keys the layer serves from elsewhere, read-only, over what the file
  // holds: `graft` adds them to a copy of the file's keys, which is made
  // again when the file's keys change or `stamp` answers another text (the
  // state of the keys' source).
  struct ServedKeys {
    void (*graft)(RegistryNode& root) = nullptr;
    std::string (*stamp)() = nullptr;
  };
  void Serve(ServedKeys keys) { served_ = keys; }
  bool serves_keys() const { return served_.graft != nullptr; }

  // Calls `reader(const RegistryNode& root)` (answering a Win32 number) on
  // the keys as the file holds them now, with the served keys.
  template <typename Reader>
  std::uint32_t Read(Reader&& reader) {
    Lock lock;
    std::uint32_t error = LockFile(/*exclusive=*/false, lock);
    if (error == 0) error = Refresh();
    if (error != 0) return error;
    return reader(static_cast<const RegistryNode&>(View()));
  }

  // Calls `writer(RegistryNode& root, bool& changed)` on a copy of the keys
  // as the file holds them now (without the served keys). When it answers 0 and sets `changed`, the
  // copy is written to the file and becomes the store's keys; otherwise the
  // copy is dropped. Answers the writer's number or that of the write.
  template <typename Writer>
  std::uint32_t Write(Writer&& writer) {
    Lock lock;
    std::uint32_t error = LockFile(/*exclusive=*/true, lock);
    if (error == 0) error = Refresh();
    if (error != 0) return error;
    std::unique_ptr<RegistryNode> copy = root_->Clone();
    bool changed = false;
    error = writer(*copy, changed);
    if (error != 0 || !changed) return error;
    return Commit(std::move(copy));
  }

 private:
  // The lock file's descriptor while locked; -1 when unlocked or when the
  // directory cannot hold a lock file (readers then go without: a rename
  // never shows them half a file).
  class Lock {
   public:
    Lock() = default;
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    int fd = -1;
  };

  struct Stamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const Stamp&) const = default;
  };

  static Stamp StampOf(const struct stat& info);
  std::uint32_t LockFile(bool exclusive, Lock& lock);
  // Makes root_ the keys of the file as it is now.
  std::uint32_t Refresh();
  std::uint32_t Load(int fd, const Stamp& stamp);
  std::uint32_t Commit(std::unique_ptr<RegistryNode> root);
  void Adopt(std::unique_ptr<RegistryNode> root, int fd, const Stamp& stamp);
  void CloseHeld();
  // The file's keys with the served ones.
  const RegistryNode& View();

  const std::string root_name_;
  const std::string file_name_;
  std::string directory_;
  std::unique_ptr<RegistryNode> root_;  // null until first read
  int held_fd_ = -1;                    // the file root_ was read from or written to
  Stamp stamp_;                         // of held_fd_; !exists when there was no file
  bool corrupt_ = false;                // the file at stamp_ does not parse
  std::uint64_t generation_ = 0;        // counts the root_ trees
  ServedKeys served_;
  std::unique_ptr<RegistryNode> served_root_;  // root_ with the served keys
  std::uint64_t served_generation_ = 0;
  std::string served_stamp_;
};

}  // namespace zun::platform::detail
