// The persistent queue through the module, with "%Data%" of the host's
// environment service in a temporary directory: two records pushed, one
// taken and left unacknowledged, everything released; a new factory hands
// that record out again first; both acknowledged; the queue listed and
// purged by a manager.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/environment/host_environment.h"
#include "host/steps.h"
#include "zun/persistent_queue/persistent_queue.h"

namespace zunhost {
namespace {

zun::Bytes BytesOf(const std::string& text) { return zun::Bytes(text.begin(), text.end()); }

zun::IPersistentQueueFactory* QueueFactory(const Module& module, HostServices& services,
                                           Steps& steps, const char* step) {
  return Create<zun::IPersistentQueueFactory>(module, services, steps,
                                              zun::class_ids::kPersistentQueueFactory, step);
}

// Pops a record and checks that it is `expected`.
zun::result_t PopExpecting(zun::IAckQueueConsumer* consumer, const char* expected,
                           std::int64_t* rowid) {
  zun::Bytes data;
  const zun::result_t r = consumer->Pop(&data, rowid);
  // kFalse is not a failure code, yet a pop that answers it counts here as no record: it becomes
  // kNotFound, so the step cannot pass on it.
  if (zun::Failed(r) || r == zun::results::kFalse) return zun::Failed(r) ? r : zun::results::kNotFound;
  return data == BytesOf(expected) ? zun::results::kOk : zun::results::kUnexpected;
}

// Leaves the queue in the state that SecondRun starts from: "first" popped but not acknowledged,
// "second" not popped. Producer, consumer and factory are released before the return, so SecondRun
// has to rely on what the queue stored and not on an object still in use.
void FirstRun(const Module& module, HostServices& services, Steps& steps) {
  zun::IPersistentQueueFactory* factory =
      QueueFactory(module, services, steps, "create the persistent queue factory (0x6bbea5ca)");
  if (!factory) return;
  zun::IQueueProducer* producer = nullptr;
  zun::IAckQueueConsumer* consumer = nullptr;
  // The name is "self" followed by "test": SecondRun's manager for "self" finds this queue under
  // the name "test".
  if (steps.Check("create a producer of the queue \"selftest\"",
                  factory->CreateProducer(zun::string_t("selftest"), zun::string_t(""), 0,
                                          &producer))) {
    steps.Check("push a record", producer->Push(BytesOf("first")));
    steps.Check("push a second record", producer->Push(BytesOf("second")));
    producer->Release();
  }
  if (steps.Check("create a consumer of the queue",
                  factory->CreateAckConsumer(zun::string_t("selftest"), zun::string_t(""),
                                             &consumer))) {
    std::int64_t rowid = 0;
    steps.Check("pop the first record and leave it unacknowledged",
                PopExpecting(consumer, "first", &rowid));
    consumer->Release();
  }
  factory->Release();
}

// Must follow FirstRun, whose records it expects in the order they were pushed. A queue that
// forgot the unacknowledged record would hand out "second" at the first pop, and PopExpecting
// would answer kUnexpected.
void SecondRun(const Module& module, HostServices& services, Steps& steps) {
  zun::IPersistentQueueFactory* factory =
      QueueFactory(module, services, steps, "create a new persistent queue factory");
  if (!factory) return;
  zun::IAckQueueConsumer* consumer = nullptr;
  if (steps.Check("create a consumer of the queue again",
                  factory->CreateAckConsumer(zun::string_t("selftest"), zun::string_t(""),
                                             &consumer))) {
    // Both records are popped before either is acknowledged, so the second pop has to move on past
    // "first" while that one is still pending. Each Ack then takes the row id of its own record.
    std::int64_t first = 0, second = 0;
    steps.Check("the unacknowledged record comes first", PopExpecting(consumer, "first", &first));
    steps.Check("then the second record", PopExpecting(consumer, "second", &second));
    steps.Check("acknowledge the first record", consumer->Ack(first));
    steps.Check("acknowledge the second record", consumer->Ack(second));
    consumer->Release();
  }
  zun::IQueueManager* manager = nullptr;
  if (steps.Check("create a queue manager for \"self\"",
                  factory->CreateManager(zun::string_t("self"), &manager))) {
    zun::QueueNames queues;
    zun::result_t r = manager->EnumerateQueues(&queues);
    // Exactly one queue is expected, listed without the manager's prefix. The size is tested
    // first, so queues[0] is not read from an empty list.
    if (zun::Succeeded(r) && (queues.size() != 1 || queues[0].view() != "test"))
      r = zun::results::kUnexpected;
    steps.Check("the manager lists the queue", r);
    // The queue is named as the manager lists it, not by the full name "selftest".
    steps.Check("purge the queue", manager->PurgeQueue(zun::string_t("test")));
    manager->Release();
  }
  factory->Release();
}

}  // namespace

void PersistentQueueRoad(const Module& module, HostServices& services, Steps& steps) {
  char dir[] = "/tmp/zunhost-queue-XXXXXX";
  zun::IServiceLocator* environment = nullptr;
  // mkdtemp completes the name inside `dir`, and the environment is built from that name, so the
  // directory has to come first.
  if (!mkdtemp(dir) ||
      !steps.Check("offer %Data% in a temporary directory", CreateHostEnvironment(dir, &environment)))
    return;
  services.Offer(environment);
  FirstRun(module, services, steps);
  SecondRun(module, services, steps);
  // The offer is withdrawn before the reference held here is released and the directory removed,
  // so `services` is not left offering an environment that is being taken down.
  services.Offer(nullptr);
  environment->Release();
  std::error_code ignored;
  // Comes after both runs, because the second one reads what the first one stored here.
  std::filesystem::remove_all(dir, ignored);
  steps.Check("module may unload after the persistent queue", module.can_unload());
}

}  // namespace zunhost
