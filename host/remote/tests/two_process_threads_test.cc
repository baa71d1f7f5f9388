// The scheduler of another process, reached through the module's generated
// proxies and stubs over the host's transport. Each test starts a child
// process (B: this program again, made a scheduler's side by its argument)
// that offers its scheduler through its root; this process (A) calls it
// through the remote service locator (handle 1), with receivers of its own
// that B calls back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "host/remote/side.h"
#include "host/remote/tests/remote_test_support.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/live_objects.h"
#include "zun/serialization/schedule_types.h"
#include "zun/system/shutdown.h"

namespace zunhost::remote::testing {
namespace {

namespace results = zun::results;
using namespace std::chrono_literals;
using transport::SeqPacketSocket;
using zun::InterfacePtr;
using zun::IScheduler;
using zun::ReceiverId;
using zun::remoting::kCallFailed;

constexpr std::uint32_t kUtc = 1;

ReceiverId Id(std::uint8_t n) {
  ReceiverId id;
  id.bytes[0] = n;
  id.bytes[15] = 0x5c;
  return id;
}

template <class Schedule>
zun::AnyObject Hold(const Schedule& schedule) {
  return zun::AnyObject{const_cast<Schedule*>(&schedule), ZunDescriptorOf(&schedule), nullptr};
}

InterfacePtr<Receiver> NewReceiver() { return InterfacePtr<Receiver>::Adopt(new Receiver()); }

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class TwoProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_before_ = zun::LiveObjects::Count();
    SeqPacketSocket mine, theirs;
    ASSERT_EQ(SeqPacketSocket::Pair(&mine, &theirs), results::kOk);
    ControlChannel child_end;
    ASSERT_TRUE(ControlChannel::Pair(&control_, &child_end));
    ASSERT_TRUE(child_.Start({SchedulerSideArgument(theirs.fd(), child_end.fd())},
                             {theirs.fd(), child_end.fd()}));
    theirs.Close();
    child_end.Close();

    ASSERT_EQ(side_.Open(/*with_scheduler=*/false), results::kOk);
    ASSERT_EQ(side_.Connect(std::move(mine)), results::kOk);
    ControlChannel::Message ready{};
    ASSERT_TRUE(control_.Receive(&ready, 60s));
    ASSERT_EQ(ready.command, ControlChannel::kReady);
    ASSERT_EQ(ready.value, 0u) << std::hex << ready.value;
    ASSERT_EQ(GetRemoteService(side_.connection(), scheduler_.Out()), results::kOk);
    ASSERT_TRUE(scheduler_);
    ready_ = true;
  }

  void TearDown() override {
    scheduler_.reset();
    int status = 0;
    if (!ready_) {
      child_.Kill(&status);
    } else if (!child_gone_) {
      ExpectOnlyTheLocatorsStubsLeft();
      control_.Send(ControlChannel::kQuit);
      EXPECT_TRUE(child_.Wait(60s, &status));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }
    side_.Close();
    EXPECT_EQ(zun::LiveObjects::Count(), live_before_);
    // Nothing on B's standard error: no internal check failed there, and no
    // sanitizer reported (a killed B has no exit code to say so).
    EXPECT_EQ(child_.errors(), "");
  }

  // Once this process let go of every remote object (and B of ours), each
  // side's object table holds only its locator's stub (handle 1).
  void ExpectOnlyTheLocatorsStubsLeft() {
    ASSERT_TRUE(control_.Send(ControlChannel::kReportStubs));
    ControlChannel::Message stubs{};
    ASSERT_TRUE(control_.Receive(&stubs, 30s));
    ASSERT_EQ(stubs.command, ControlChannel::kStubs);
    EXPECT_EQ(stubs.value, 1u);
    EXPECT_TRUE(WaitUntil([&] { return side_.connection()->stub_count() == 1; }))
        << side_.connection()->stub_count();
  }

  std::uint32_t live_before_ = 0;
  ChildProcess child_;
  bool ready_ = false;  // SetUp went through
  bool child_gone_ = false;
  ControlChannel control_;
  SideRoot side_;
  InterfacePtr<IScheduler> scheduler_;
};

TEST_F(TwoProcessTest, ADueScheduleCallsBackIntoThisProcessBeforeSetScheduleReturns) {
  auto receiver = NewReceiver();
  ASSERT_EQ(scheduler_->AttachReceiver(Id(1), receiver.get()), results::kOk);
  // Before StartScheduling B's SetSchedule pumps on its own thread, which
  // calls our receiver through its proxy while our call waits.
  zun::OnStartSchedule at_start;  // delay 0
  ASSERT_EQ(scheduler_->SetSchedule(Id(1), 11, Hold(at_start)), results::kOk);
  EXPECT_EQ(receiver->calls(), std::vector<std::uint32_t>{11});
  EXPECT_EQ(scheduler_->PumpScheduleEvents(), results::kOk);
  EXPECT_EQ(receiver->calls(), std::vector<std::uint32_t>{11});  // done for this run
  EXPECT_EQ(scheduler_->DetachReceiver(Id(1)), results::kOk);
}

TEST_F(TwoProcessTest, TheTimerOfTheOtherProcessFiresASecondsSchedule) {
  auto receiver = NewReceiver();
  ASSERT_EQ(scheduler_->AttachReceiver(Id(2), receiver.get()), results::kOk);
  zun::SecondsSchedule every_second;
  every_second.timeType = kUtc;
  every_second.periodInSeconds = 1;
  ASSERT_EQ(scheduler_->SetSchedule(Id(2), 12, Hold(every_second)), results::kOk);
  ASSERT_EQ(scheduler_->StartScheduling(), results::kOk);
  EXPECT_TRUE(receiver->WaitForCalls(12, 2, 20s)) << receiver->calls().size() << " calls";
  ASSERT_EQ(scheduler_->StopScheduling(), results::kOk);

  std::vector<zun::ScheduleDescriptor> schedules;
  ASSERT_EQ(scheduler_->GetSchedules(Id(2), &schedules), results::kOk);
  ASSERT_EQ(schedules.size(), 1u);
  EXPECT_EQ(schedules[0].scheduleId, 12u);
  ASSERT_NE(schedules[0].schedule.get<zun::SecondsSchedule>(), nullptr);
  EXPECT_EQ(schedules[0].schedule.get<zun::SecondsSchedule>()->periodInSeconds, 1u);
  EXPECT_EQ(scheduler_->RemoveSchedule(Id(2), 12), results::kOk);
  EXPECT_EQ(scheduler_->DetachReceiver(Id(2)), results::kOk);
}

TEST_F(TwoProcessTest, GetReceiverIdsCarriesTheWholeListAndReceiversComeBackAsProxies) {
  auto receiver = NewReceiver();
  std::vector<ReceiverId> attached;
  // In descending order: the scheduler answers them ascending.
  for (int i = 50; i >= 1; --i) {
    attached.push_back(Id(static_cast<std::uint8_t>(i)));
    ASSERT_EQ(scheduler_->AttachReceiver(attached.back(), receiver.get()), results::kOk);
  }
  std::sort(attached.begin(), attached.end());
  std::vector<ReceiverId> ids;
  ASSERT_EQ(scheduler_->GetReceiverIds(&ids), results::kOk);
  EXPECT_EQ(ids, attached);

  // B holds a proxy of our receiver; asked for it, it hands that out again,
  // and a call through what comes back reaches our receiver.
  InterfacePtr<zun::IScheduleReceiver> back;
  ASSERT_EQ(scheduler_->GetReceiver(Id(7), back.Out()), results::kOk);
  ASSERT_TRUE(back);
  EXPECT_NE(static_cast<void*>(back.get()), static_cast<void*>(receiver.get()));
  EXPECT_EQ(back->ProcessScheduleEvent(77), results::kOk);
  EXPECT_EQ(receiver->calls(), std::vector<std::uint32_t>{77});
  back.reset();
  EXPECT_EQ(scheduler_->GetReceiver(Id(99), back.Out()), results::kNotFound);
  EXPECT_FALSE(back);

  for (const ReceiverId& id : attached) ASSERT_EQ(scheduler_->DetachReceiver(id), results::kOk);
  ids.clear();
  ASSERT_EQ(scheduler_->GetReceiverIds(&ids), results::kOk);
  EXPECT_TRUE(ids.empty());
}

TEST_F(TwoProcessTest, RemoteQueryInterfaceAnswersAsTheCoreGivesIt) {
  // The scheduler's own interface: a new proxy over a new stub in B.
  InterfacePtr<IScheduler> again;
  ASSERT_EQ(scheduler_->QueryInterface(IScheduler::kIid, again.OutVoid()), results::kOk);
  ASSERT_TRUE(again);
  std::vector<ReceiverId> ids;
  EXPECT_EQ(again->GetReceiverIds(&ids), results::kOk);
  again.reset();

  struct Case {
    zun::iid_t iid;
    result_t expected;
  };
  // An id the scheduler does not answer: B's stub fails with the
  // scheduler's 0x80000001, which reaches the core as a failed call. One it
  // answers but no proxy/stub factory carries: the stub cannot be made.
  for (const Case& c : {Case{0x0badf00d, kCallFailed}, Case{zun::IShutdown::kIid, kCallFailed}}) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(scheduler_->QueryInterface(c.iid, &out), c.expected) << std::hex << c.iid;
    EXPECT_EQ(out, nullptr);
  }

  // The remote locator answers an id B does not offer with the root's own
  // code, carried in the reply.
  void* none = nullptr;
  EXPECT_EQ(GetRemoteService(side_.connection(), 0x0badf00d, &none), results::kNoInterface);
  EXPECT_EQ(none, nullptr);
}

TEST_F(TwoProcessTest, ThePeerKilledInsideACallFailsTheCallAndEveryLaterOne) {
  auto receiver = NewReceiver();
  ASSERT_EQ(scheduler_->AttachReceiver(Id(3), receiver.get()), results::kOk);
  receiver->Block();
  std::future<result_t> call;
  // Goes before `call` waits for its end, whatever the outcome.
  struct Unblock {
    Receiver* receiver;
    ~Unblock() { receiver->Unblock(); }
  } unblock{receiver.get()};

  // B's SetSchedule delivers the due schedule to our receiver, which holds
  // the delivery: B is inside the call when it dies.
  call = std::async(std::launch::async, [&] {
    zun::OnStartSchedule at_start;
    return scheduler_->SetSchedule(Id(3), 13, Hold(at_start));
  });
  ASSERT_TRUE(receiver->WaitUntilHeld(30s));
  int status = 0;
  ASSERT_TRUE(child_.Kill(&status));
  child_gone_ = true;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "wait status " << status;

  ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(call.get(), kCallFailed);
  EXPECT_EQ(scheduler_->StartScheduling(), kCallFailed);
  EXPECT_NE(side_.connection()->status(), results::kOk);
}

}  // namespace
}  // namespace zunhost::remote::testing

// The tests, or, in a child, the scheduler's side.
int main(int argc, char** argv) {
  int socket_fd = -1, control_fd = -1;
  if (argc == 2 &&
      zunhost::remote::testing::ParseSchedulerSideArgument(argv[1], &socket_fd, &control_fd)) {
    return zunhost::remote::testing::ServeScheduler(
        zunhost::transport::SeqPacketSocket(socket_fd),
        zunhost::remote::testing::ControlChannel(control_fd));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
