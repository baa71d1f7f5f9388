// The scheduler through the module: a schedule due in one second is set for a
// receiver of the host's, delivered by the timer, and found afterwards in the
// host's persistent storage file, which the scheduler writes when it goes.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/counting_receiver.h"
#include "host/steps.h"
#include "host/storage/file_persistent_storage.h"
#include "zun/data_storage/date_time.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/system/root_locator.h"
#include "zun/system/scheduler.h"
#include "zun/system/shutdown.h"

namespace zunhost {

// Counts 100 ns ticks on the scale of DateTime: the nanoseconds since the Unix epoch are divided
// by 100 and offset by kUnixEpoch. One second after that epoch is 1,000,000,000 / 100 = 10,000,000
// ticks plus the offset. A remainder below 100 ns is dropped. RemoteRoad's schedule uses this
// function as well.
std::uint64_t Now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
  return zun::datetime::DateTime::kUnixEpoch + static_cast<std::uint64_t>(ticks);
}

namespace {

// A file that cannot be opened reads as an empty string. The searches at the end of SchedulerRoad
// then find nothing and their step fails, without separate error handling here.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The schedule's round: attach, set, start, wait for the firing, release.
void FireOnce(zun::IScheduler* scheduler, CountingReceiver& receiver,
              const zun::SerializationDescriptor* descriptor, Steps& steps) {
  const zun::ReceiverId id{{0x5c, 0x4e, 0x11, 0x7a, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                            0x09, 0x0a, 0x0b, 0x0c}};
  steps.Check("attach the host's receiver", scheduler->AttachReceiver(id, &receiver));
  // The flags keep their default, unlike in RemoteRoad, which sets kDeleteWhenDone. Here the
  // schedule has to survive its delivery, both for the GetSchedules step below and for the storage
  // file examined later.
  zun::ExactTimeSchedule schedule;
  schedule.exactTime = Now() + zun::datetime::DateTime::kTicksPerSecond;
  schedule.timeType = 1;
  // Holds only pointers to the local schedule and its descriptor, so both must stay alive for the
  // SetSchedule call.
  const zun::AnyObject held{&schedule, descriptor, nullptr};
  steps.Check("set a schedule due in one second",
              scheduler->SetSchedule(id, CountingReceiver::kScheduleId, held));
  steps.Check("start scheduling", scheduler->StartScheduling());
  steps.Check("the timer delivered the schedule",
              receiver.WaitForFiring(10000) ? zun::results::kOk : zun::results::kTimeout);
  std::vector<zun::ScheduleDescriptor> schedules;
  // Asked after the firing, so a count of 1 shows that delivery did not remove the schedule.
  steps.Check("the scheduler still keeps the schedule",
              zun::Succeeded(scheduler->GetSchedules(id, &schedules)) && schedules.size() == 1
                  ? zun::results::kOk
                  : zun::results::kNotFound);
  steps.Check("stop scheduling", scheduler->StopScheduling());
  steps.Check("detach the receiver", scheduler->DetachReceiver(id));
}

}  // namespace

void SchedulerRoad(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  // A writable array, because mkdtemp replaces the six X characters in place. The path is built
  // from it only after that call has succeeded.
  char dir[] = "/tmp/zunhost-scheduler-XXXXXX";
  if (!steps.Check("make a directory for the storage file",
                   mkdtemp(dir) ? zun::results::kOk : zun::results::kUnexpected))
    return;
  const std::string path = std::string(dir) + "/persistent.xml";
  // Removes the directory on every return from here on, the early ones included. Its destructor
  // runs when the function ends, after the storage file has been read.
  struct Cleanup {
    const char* dir;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{dir};
  const std::u16string wide_path = Widen(path);
  zun::IServiceLocator* storage = nullptr;
  if (!steps.Check("open the host's persistent storage file",
                   CreateFilePersistentStorage(root, wide_path.c_str(), &storage)))
    return;
  // The storage has to be in the root before the scheduler is created with that root further down.
  steps.Check("offer the persistent storage through the root",
              zun::AddLocatorToRoot(root, storage));
  storage->Release();
  void* raw = nullptr;

  auto* registry = Service<zun::IMetaInfoRegistry>(root, steps, zun::IMetaInfoRegistry::kIid,
                                                   "get the descriptor registry");
  const zun::SerializationDescriptor* descriptor = nullptr;
  if (registry) {
    steps.Check("find the descriptor of ExactTimeSchedule",
                registry->GetMetaInfo(0x5aaf69c8, &descriptor));
    registry->Release();
  }
  zun::IObjectFactory* factory = nullptr;
  raw = nullptr;
  zun::result_t r = module.get_factory(root, zun::class_ids::kScheduler, &factory);
  if (zun::Succeeded(r)) r = factory->CreateInstance(root, zun::IScheduler::kIid, &raw);
  if (!steps.Check("create the scheduler", r)) return;
  auto* scheduler = static_cast<zun::IScheduler*>(raw);
  // Must outlive the scheduler's last use of it, since it is a stack object that the scheduler
  // counts references on. It is therefore declared before the shutdown and checked after the
  // release.
  CountingReceiver receiver;
  if (descriptor) FireOnce(scheduler, receiver, descriptor, steps);
  // Reusing `raw` is fine here: the scheduler's pointer was already copied out of it into
  // `scheduler`.
  if (steps.Check("ask the scheduler for its shutdown",
                  scheduler->QueryInterface(zun::IShutdown::kIid, &raw))) {
    auto* shutdown = static_cast<zun::IShutdown*>(raw);
    steps.Check("shut the scheduler down (it saves its schedules)", shutdown->Shutdown());
    // The refusal is the expected outcome: the third argument makes kInvalidState the result that
    // passes, and a StartScheduling that succeeds would fail this step.
    steps.Check("calls after the shutdown are refused", scheduler->StartScheduling(),
                zun::results::kInvalidState);
    shutdown->Release();
  }
  scheduler->Release();
  steps.Check("the scheduler let go of the receiver",
              receiver.refs() == 0 ? zun::results::kOk : zun::results::kUnexpected);
  // Read only now, because the scheduler writes its schedules when it goes. Read before the
  // shutdown, the file could still lack the delivery time.
  const std::string text = FileText(path);
  // Looks for two pieces of text only, not for a well-formed document: an opening descriptor
  // element and the name under which the last delivery time is stored. Both must be present.
  steps.Check("the storage file keeps the delivered schedule",
              text.find("<descriptor") != std::string::npos &&
                      text.find("lastDeliveryTimeForStorage") != std::string::npos
                  ? zun::results::kOk
                  : zun::results::kNotFound);
}

}  // namespace zunhost
