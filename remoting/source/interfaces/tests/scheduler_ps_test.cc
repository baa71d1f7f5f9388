// The scheduler's and the schedule receiver's proxies and stubs, through the
// module's table and a loopback connection.
#include "remoting/source/interfaces/tests/fake_objects.h"
#include "remoting/source/interfaces/tests/interfaces_fixture.h"
#include "zun/serialization/describe.h"

namespace zun::remoting::testing {
namespace {

using Bytes = ByteVector;
using SchedulerPsTest = InterfacesTest;

// Joins parts of a message, so that the expected bytes below can be written as header, arguments
// and results.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
Bytes IdBytes(const ReceiverId& id) { return Bytes(std::begin(id.bytes), std::end(id.bytes)); }

const Bytes kHeader{0x01, 0x00, 0x00, 0x00, 0x00};  // version 1, flags 0, unique_id 0

// Pins the request and reply byte for byte, then uses the receiver that was sent across for a call
// in the other direction.
TEST_F(SchedulerPsTest, AttachReceiverGoldenBytesAndCallBack) {
  auto& scheduler = Make<FakeScheduler>();
  auto proxy = Export<IScheduler>(&scheduler);  // the scheduler's stub is handle 2
  auto& receiver = Make<FakeReceiver>();
  EXPECT_EQ(proxy->AttachReceiver(Id(0x10), &receiver), results::kOk);
  // The id as a 16-byte range, the receiver's stub handle (3).
  EXPECT_EQ(connection_->last_request, Concat({kHeader, {0x10}, IdBytes(Id(0x10)), {0x03}}));
  // The reply is the header and the result 0; this method has nothing else to return.
  EXPECT_EQ(connection_->last_reply, Concat({kHeader, {0x00}}));
  // The scheduler holds a proxy of the receiver; it calls back across.
  ASSERT_EQ(scheduler.receivers.size(), 1u);
  // The fake scheduler passes this number to its receivers during the pump, so finding 44 in the
  // receiver proves the nested call back.
  scheduler.pump_schedule = 44;
  EXPECT_EQ(proxy->PumpScheduleEvents(), results::kOk);
  EXPECT_EQ(receiver.events, std::vector<std::uint32_t>{44});
  // The scheduler's proxy of the receiver goes first and the stubs after it; only then can the
  // receiver's count be expected to be zero.
  scheduler.receivers.clear();
  connection_->Clear();
  EXPECT_EQ(receiver.refs(), 0u);
}

TEST_F(SchedulerPsTest, NullReceiverTravelsAsHandleZeroAndTheRefusalReturns) {
  auto& scheduler = Make<FakeScheduler>();
  auto proxy = Export<IScheduler>(&scheduler);
  EXPECT_EQ(proxy->AttachReceiver(Id(1), nullptr), results::kInvalidArgument);
  // The last byte is the handle 0 for null. The request is still sent, and kInvalidArgument is the
  // scheduler's own answer to it.
  EXPECT_EQ(connection_->last_request, Concat({kHeader, {0x10}, IdBytes(Id(1)), {0x00}}));
  EXPECT_EQ(connection_->registrations, 1);  // only the scheduler
}

TEST_F(SchedulerPsTest, GetReceiverIdsGoldenBytesInOrder) {
  auto& scheduler = Make<FakeScheduler>();
  auto& a = Make<FakeReceiver>();
  auto& b = Make<FakeReceiver>();
  // Attached on the fake itself, not through the proxy, and with the higher id first, so the
  // sorted result below comes from the map.
  scheduler.AttachReceiver(Id(0x30), &a);
  scheduler.AttachReceiver(Id(0x20), &b);
  auto proxy = Export<IScheduler>(&scheduler);
  std::vector<ReceiverId> ids;
  EXPECT_EQ(proxy->GetReceiverIds(&ids), results::kOk);
  EXPECT_EQ(ids, (std::vector<ReceiverId>{Id(0x20), Id(0x30)}));
  // The caller's vector is sent too; being empty, it is the single length byte 0.
  EXPECT_EQ(connection_->last_request, Concat({kHeader, {0x00}}));
  // The first 0x00 is the result and 0x20 is the length in bytes: 32, for two ids of 16. That the
  // first id also begins with 0x20 is a coincidence.
  EXPECT_EQ(connection_->last_reply,
            Concat({kHeader, {0x00, 0x20}, IdBytes(Id(0x20)), IdBytes(Id(0x30))}));
  // The map holds counted references to the two receivers, which are given back while all the
  // fakes still exist.
  scheduler.receivers.clear();
}

TEST_F(SchedulerPsTest, GetReceiverIdsOfNoneIsAnEmptyVectorAndKeepsWhatTheCallerHad) {
  auto& scheduler = Make<FakeScheduler>();
  auto proxy = Export<IScheduler>(&scheduler);
  std::vector<ReceiverId> ids{Id(9)};
  EXPECT_EQ(proxy->GetReceiverIds(&ids), results::kOk);
  // The caller's vector went across and came back: the scheduler appends.
  EXPECT_EQ(ids, std::vector<ReceiverId>{Id(9)});
  // With nothing on either side the reply carries the result and a length of zero.
  std::vector<ReceiverId> none;
  EXPECT_EQ(proxy->GetReceiverIds(&none), results::kOk);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(connection_->last_reply, Concat({kHeader, {0x00, 0x00}}));
}

TEST_F(SchedulerPsTest, IdVectorOfNoWholeIdsIsRefused) {
  auto& scheduler = Make<FakeScheduler>();
  Bytes reply;
  // Method 2 is GetReceiverIds. Its vector claims 3 bytes, which is not a multiple of 16, so the
  // call itself fails and no reply with a result is formed.
  EXPECT_EQ(Send<IScheduler>(&scheduler, 2, Concat({kHeader, {0x03, 1, 2, 3}}), &reply),
            kCallFailed);
  EXPECT_TRUE(reply.empty());
}

TEST_F(SchedulerPsTest, GetReceiverUnknownAndKnown) {
  auto& scheduler = Make<FakeScheduler>();
  auto proxy = Export<IScheduler>(&scheduler);
  IScheduleReceiver* out = nullptr;
  // The scheduler's own answer crosses as the result, and no proxy is made.
  EXPECT_EQ(proxy->GetReceiver(Id(1), &out), results::kNotFound);
  EXPECT_EQ(out, nullptr);

  auto& receiver = Make<FakeReceiver>();
  // Here the scheduler holds the real receiver, so the difference checked below between the
  // returned pointer and the fake can only come from the crossing.
  scheduler.AttachReceiver(Id(1), &receiver);
  EXPECT_EQ(proxy->GetReceiver(Id(1), &out), results::kOk);
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out, &receiver);  // a proxy, made from the reply's handle
  EXPECT_EQ(out->ProcessScheduleEvent(3), results::kOk);
  EXPECT_EQ(receiver.events, std::vector<std::uint32_t>{3});
  // Three holders must let go before the count is zero: this proxy, the scheduler's map and the
  // stubs that Clear drops.
  out->Release();
  scheduler.receivers.clear();
  connection_->Clear();
  EXPECT_EQ(receiver.refs(), 0u);
}

TEST_F(SchedulerPsTest, SetScheduleWithAWeeklyScheduleGoldenBytes) {
  auto& scheduler = Make<FakeScheduler>();
  auto proxy = Export<IScheduler>(&scheduler);
  AnyObjectPtr weekly;
  // The fields not set below keep their defaults, and those defaults are part of the expected
  // bytes.
  auto* w = weekly.Create<WeeklySchedule>(DescriptorOf<WeeklySchedule>(), &locator_.allocator);
  w->weekDays = 0x05;
  w->timeOfDay = 36000;
  EXPECT_EQ(proxy->SetSchedule(Id(0x40), 5, weekly), results::kOk);
  // The 22 body bytes are three one-byte fields, 4 for the size of the conditions, 10 for the
  // conditions, 1 for timeType, 1 for weekDays and 3 for timeOfDay. Numbers are written in groups
  // of seven bits, highest first, with the top bit set on all but the last byte: 36000 is 2 *
  // 16384 + 25 * 128 + 32, so 0x82 0x99 0x20.
  const Bytes schedule{0x01,                          // present
                       0x8d, 0xb2, 0x89, 0xd0, 0x58,  // WeeklySchedule's id
                       0x16, 0x00, 0x00, 0x00,        // 22 body bytes
                       0x00, 0x00, 0x00,              // flags, executionCount, postponeTime
                       0x0a, 0x00, 0x00, 0x00,        // conditions: 10 body bytes
                       0x00, 0x00, 0x7f, 0x87, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x00,
                       0x00,                     // timeType
                       0x05, 0x82, 0x99, 0x20};  // weekDays, timeOfDay
  // Between the 16 bytes of the receiver id and the schedule stands the schedule id 5, in one
  // byte.
  EXPECT_EQ(connection_->last_request,
            Concat({kHeader, {0x10}, IdBytes(Id(0x40)), {0x05}, schedule}));
  EXPECT_EQ(connection_->last_reply, Concat({kHeader, {0x00}}));
  // The stub read a WeeklySchedule and handed it over.
  auto it = scheduler.schedules.find({Id(0x40), 5});
  ASSERT_NE(it, scheduler.schedules.end());
  // The type was recovered from the id in the bytes, and the comparison of descriptors shows that
  // it is the same type and not just the same fields.
  EXPECT_EQ(it->second.descriptor, DescriptorOf<WeeklySchedule>());
  EXPECT_EQ(it->second.get<WeeklySchedule>()->timeOfDay, 36000u);

  // Back through GetSchedule into an empty holder, and GetSchedules.
  AnyObjectPtr back;
  EXPECT_EQ(proxy->GetSchedule(Id(0x40), 5, &back), results::kOk);
  ASSERT_EQ(back.descriptor, DescriptorOf<WeeklySchedule>());
  EXPECT_EQ(back.get<WeeklySchedule>()->weekDays, 0x05);
  AnyObjectPtr missing;
  // Schedule 6 was never set, so the scheduler answers kNotFound and the empty holder stays empty.
  EXPECT_EQ(proxy->GetSchedule(Id(0x40), 6, &missing), results::kNotFound);
  EXPECT_EQ(missing.object, nullptr);
  std::vector<ScheduleDescriptor> all;
  // The list carries each schedule inside a descriptor, so this reads the same object by a second
  // route, nested in a record.
  EXPECT_EQ(proxy->GetSchedules(Id(0x40), &all), results::kOk);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].scheduleId, 5u);
  EXPECT_EQ(all[0].scheduleReceiverId[0], 0x40);
  EXPECT_EQ(all[0].schedule.get<WeeklySchedule>()->timeOfDay, 36000u);

  // Both parts of the key must match for the entry to go, and the map is then empty.
  EXPECT_EQ(proxy->RemoveSchedule(Id(0x40), 5), results::kOk);
  EXPECT_TRUE(scheduler.schedules.empty());
}

// Without arguments the request is the bare header, and the reply adds only the result.
TEST_F(SchedulerPsTest, MethodsWithoutArgumentsCarryTheirResult) {
  auto& scheduler = Make<FakeScheduler>();
  auto proxy = Export<IScheduler>(&scheduler);
  EXPECT_EQ(proxy->StartScheduling(), results::kOk);
  EXPECT_EQ(proxy->StopScheduling(), results::kFalse);
  EXPECT_EQ(scheduler.starts, 1);
  EXPECT_EQ(connection_->last_request, kHeader);
  // The 0x01 is kFalse from StopScheduling, the last call made before this check.
  EXPECT_EQ(connection_->last_reply, Concat({kHeader, {0x01}}));
  // No receiver was attached under this id; the fake treats that as success.
  EXPECT_EQ(proxy->DetachReceiver(Id(3)), results::kOk);
}

TEST_F(SchedulerPsTest, ScheduleOfAnotherKindIsRefused) {
  // A ScheduleConditions where a schedule must be: not a ScheduleBase.
  auto& scheduler = Make<FakeScheduler>();
  Bytes reply;
  // After the receiver id come schedule id 5, the present byte 1, five bytes of type id and a body
  // length of 0. The message is well formed; only the type is wrong for this argument.
  const Bytes request = Concat(
      {kHeader, {0x10}, IdBytes(Id(0)), {0x05, 0x01, 0x8e, 0x9f, 0xa1, 0x85, 0x47, 0, 0, 0, 0}});
  // Method 4 is SetSchedule. The stub fails while reading its arguments, so the fake's map stays
  // empty.
  EXPECT_EQ(Send<IScheduler>(&scheduler, 4, request, &reply), kCallFailed);
  EXPECT_TRUE(scheduler.schedules.empty());
}

TEST_F(SchedulerPsTest, TaskHandleMethodsAndSpecialIds) {
  auto& task = Make<FakeTaskHandle>();
  auto proxy = Export<ITaskHandle>(&task);
  EXPECT_EQ(proxy->Wait(), results::kOk);
  // The overload with a timeout is a separate entry in the method table, so it must not reach the
  // plain Wait; the count of 1 checked below confirms that.
  EXPECT_EQ(proxy->Wait(250), results::kTimeout);
  EXPECT_EQ(task.last_timeout, 250u);
  // 250 needs two groups of seven bits: 1 * 128 + 122, so 0x81 0x7a.
  EXPECT_EQ(connection_->last_request, Concat({kHeader, {0x81, 0x7a}}));
  EXPECT_EQ(proxy->Cancel(), results::kInvalidState);
  EXPECT_EQ(task.waits, 1);

  Bytes reply;
  // The table has three methods, numbered 0 to 2, so 3 is the first number without one. That is
  // answered with kMethodNotFound, not with a failed call.
  EXPECT_EQ(Send<ITaskHandle>(&task, 3, kHeader, &reply), results::kMethodNotFound);
  // 1000: a remote QueryInterface, answered by a new proxy.
  void* again = nullptr;
  EXPECT_EQ(proxy->QueryInterface(ITaskHandle::kIid, &again), results::kOk);
  ASSERT_NE(again, nullptr);
  // The cast is valid because the pointer was asked for with the id of this same interface. It
  // carries its own reference, released next.
  EXPECT_EQ(static_cast<ITaskHandle*>(again)->Wait(), results::kOk);
  static_cast<ITaskHandle*>(again)->Release();
  // A refused interface: the stub fails, and so the call.
  EXPECT_EQ(proxy->QueryInterface(IScheduler::kIid, &again), kCallFailed);
  EXPECT_EQ(again, nullptr);
}

}  // namespace
}  // namespace zun::remoting::testing
