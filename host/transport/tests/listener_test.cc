#include "host/transport/listener.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/transport/connection.h"
#include "host/transport/tests/transport_test_support.h"
#include "host/transport/transport_codes.h"
#include "zun/rtl/interface_ptr.h"

namespace zunhost::transport {
namespace {

namespace fs = std::filesystem;
namespace results = zun::results;
using namespace testing;

class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zun-transport-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    dir_ = base_ + "/sockets";
  }
  void TearDown() override { fs::remove_all(base_); }

  mode_t Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  std::string base_, dir_;
};

TEST_F(ListenerTest, PeerOfTheSameUserIsAcceptedAndCarriesCalls) {
  Listener listener;
  ASSERT_EQ(listener.Open(dir_, "host"), results::kOk);
  EXPECT_EQ(listener.path(), dir_ + "/host");
  EXPECT_EQ(Mode(dir_), 0700u);

  SeqPacketSocket client, server;
  ASSERT_EQ(ConnectSeqPacket(listener.path(), &client), results::kOk);
  ASSERT_EQ(listener.Accept(&server), results::kOk);

  FakeRoot root_a, root_b;
  Connection *a = nullptr, *b = nullptr;
  ASSERT_EQ(Connection::Create(std::move(client), &root_a, {}, &a), results::kOk);
  ASSERT_EQ(Connection::Create(std::move(server), &root_b, {}, &b), results::kOk);
  {
    ObjectHandle handle = 0;
    ASSERT_EQ(RemoteGetInterface(a, ITestObject::kIid, &handle), results::kOk);
    zun::InterfacePtr<ITestObject> object;
    ASSERT_EQ(MakeProxy(a, handle, object.Out()), results::kOk);
    EXPECT_EQ(object->Answer(3), 3);
  }
  for (Connection* c : {a, b}) {
    c->Close();
    c->Release();
  }
  listener.Close();
  EXPECT_FALSE(fs::exists(dir_ + "/host"));
}

TEST_F(ListenerTest, DirectoryOthersCouldReachIsRefused) {
  Listener listener;
  ASSERT_EQ(::mkdir(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  EXPECT_EQ(listener.Open(dir_, "host"), results::kAccessDenied);

  const std::string real = base_ + "/real";
  const std::string link = base_ + "/link";
  ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  EXPECT_EQ(listener.Open(link, "host"), results::kAccessDenied);
  EXPECT_EQ(listener.Open(real, "host"), results::kOk);
}

TEST_F(ListenerTest, NamesAndPathsAreChecked) {
  Listener listener;
  for (const char* name : {"", "a/b", ".", ".."})
    EXPECT_EQ(listener.Open(dir_, name), results::kInvalidArgument) << name;
  EXPECT_EQ(listener.Open(dir_, std::string(120, 'n')), results::kInvalidPathName);

  // A file that is not a socket is never replaced; a stale socket is.
  ASSERT_EQ(::mkdir(dir_.c_str(), 0700), 0);
  std::ofstream(dir_ + "/file") << "data";
  EXPECT_EQ(listener.Open(dir_, "file"), results::kAlreadyExists);
  EXPECT_TRUE(fs::exists(dir_ + "/file"));

  const std::string stale = dir_ + "/stale";
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  SeqPacketSocket client;
  EXPECT_EQ(ConnectSeqPacket(stale, &client), results::kFileNotFound);
  ASSERT_EQ(listener.Open(dir_, "stale"), results::kOk);
  EXPECT_EQ(ConnectSeqPacket(stale, &client), results::kOk);
  EXPECT_EQ(ConnectSeqPacket(dir_ + "/missing", &client), results::kFileNotFound);
}

TEST_F(ListenerTest, PeerCredentialsAreCompared) {
  SeqPacketSocket one, two;
  ASSERT_EQ(SeqPacketSocket::Pair(&one, &two), results::kOk);
  EXPECT_EQ(CheckPeerUid(one, EffectiveUid()), results::kOk);
  EXPECT_EQ(CheckPeerUid(one, EffectiveUid() + 1), results::kAccessDenied);
}

TEST_F(ListenerTest, PeerOfAnotherUserIsDroppedAndTheListenerGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  Listener listener;
  ASSERT_EQ(listener.Open(dir_, "host"), results::kOk);
  // Loosened on purpose, so that only the credential check stands.
  ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(listener.path().c_str(), 0777), 0);

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, listener.path().c_str());
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);

  SeqPacketSocket stranger;
  EXPECT_EQ(listener.Accept(&stranger), results::kAccessDenied);
  EXPECT_FALSE(stranger.valid());

  SeqPacketSocket client, server;
  ASSERT_EQ(ConnectSeqPacket(listener.path(), &client), results::kOk);
  EXPECT_EQ(listener.Accept(&server), results::kOk);
}

}  // namespace
}  // namespace zunhost::transport
