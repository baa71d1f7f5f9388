// The work behind one Resolve or Lookup: the request opens the name-service
// lookups, queues a task on the resolver's pool and waits for it at most the
// resolver's time-out. The task reads the lookups' result sets on a pool
// thread. A task whose caller stopped waiting hands its results to the
// resolver's sink when it is destroyed, so that subscribers still learn them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/nslookup/name_service_lookup.h"
#include "zun/network/resolver_events.h"
#include "zun/rtl/object.h"
#include "zun/system/threads.h"

namespace zun::network_services::dns {

class NameServiceLookupTask final : public ServiceObject<NameServiceLookupTask, ITask> {
 public:
  enum class Mode : std::uint32_t { kForward = 0, kReverse = 1 };

  // `host` is the ASCII form of the name. Results: 0 with `addresses`
  // replaced; 0x80000046 for an empty name; 0x8000004b when no lookup could
  // begin; the pool's code when the task cannot be queued; 0x80000221 when
  // the wait ran out; else the task's result: 0x8000004c when the system
  // knows no address, 0x8000004b when its resolver failed.
  static result_t ForwardLookup(const wstring_t& host, IServiceLocator* locator, IThreadPool* pool,
                                const LookupParameters* parameters, std::uint32_t timeout_ms,
                                IResolverEvents* sink, std::vector<string_t>* addresses);
  // The same for an address text, with host names.
  static result_t ReverseLookup(const wstring_t& address, IServiceLocator* locator,
                                IThreadPool* pool, const LookupParameters* parameters,
                                std::uint32_t timeout_ms, IResolverEvents* sink,
                                std::vector<wstring_t>* host_names);

  explicit NameServiceLookupTask(IServiceLocator* locator) : ServiceObject(locator) {}
  ~NameServiceLookupTask();

  void Run(void* context) noexcept override;

 private:
  using Lookup = std::unique_ptr<platform::NameServiceLookup>;

  static result_t Create(IServiceLocator* locator, Mode mode, const wstring_t& text,
                         const LookupParameters* parameters, IResolverEvents* sink, Lookup first,
                         Lookup second, NameServiceLookupTask** out);
  // Begins the lookups of `text`, runs the task and copies `collected` out.
  template <class Results>
  static result_t Request(IServiceLocator* locator, Mode mode, const wstring_t& text,
                          IThreadPool* pool, const LookupParameters* parameters,
                          std::uint32_t timeout_ms, IResolverEvents* sink, Results* out,
                          Results NameServiceLookupTask::*collected);
  result_t RunAndWait(IThreadPool* pool, std::uint32_t timeout_ms);
  result_t Fetch(platform::NameServiceLookup& lookup);
  // The status of one result set: 0 when it was taken.
  result_t Take(const platform::NameServiceResultSet& set);
  void Deliver() noexcept;

  Mode mode_ = Mode::kForward;
  bool handed_over_ = false;
  bool ran_ = false;
  wstring_t text_;
  InterfacePtr<IResolverEvents> sink_;
  Lookup first_;
  Lookup second_;
  result_t result_ = results::kOk;
  std::uint32_t max_results_ = 0;
  std::vector<string_t> addresses_;
  std::vector<wstring_t> host_names_;
  std::uint32_t address_count_ = 0;
  bool convert_idn_to_unicode_ = false;
};

}  // namespace zun::network_services::dns
