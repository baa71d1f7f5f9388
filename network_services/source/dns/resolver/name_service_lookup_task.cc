#include "network_services/source/dns/resolver/name_service_lookup_task.h"

#include "network_services/source/dns/punycode/host_name_idn.h"
#include "platform/errors/socket_error.h"
#include "zun/rtl/text_conversion.h"

namespace zun::network_services::dns {
namespace {

constexpr std::uint32_t kWsaCancelled = 10103;
constexpr std::uint32_t kWsaECancelled = 10111;
constexpr std::uint32_t kShortestWaitMs = 50;

// The result code of a failed address text.
result_t AddressTextFailure(std::uint32_t error, bool ipv6) {
  switch (error) {
    case platform::kWsaInvalidArgument:
      return ipv6 ? results::kNotSupported : results::kInvalidArgument;
    case platform::kWsaNoBuffers:
    case 8:
      return results::kBufferTooSmall;
    case 10093:
      return results::kNotInitialized;
    default:
      return results::kUnspecified;
  }
}

// The narrow text the system's resolver is asked with; null when the name
// has no narrow form.
bool NarrowName(const wstring_t& text, std::string& out) {
  string_t narrow;
  if (Failed(Narrow(text.view(), narrow))) return false;
  out.assign(narrow.data(), narrow.size());
  return true;
}

}  // namespace

NameServiceLookupTask::~NameServiceLookupTask() { Deliver(); }

void NameServiceLookupTask::Deliver() noexcept {
  // A task dropped from the queue before it ran has learnt nothing: telling
  // the subscribers of an empty success would cache the name as resolved.
  if (handed_over_ || !ran_ || !sink_ || Failed(result_)) return;
  const LookupParameters parameters{max_results_, convert_idn_to_unicode_, 0};
  const result_t r = Guarded(tracer(), "resolver\t", [&] {
    if (mode_ == Mode::kForward) return sink_->OnForwardResolved(text_, &parameters, addresses_);
    string_t address;
    if (const result_t n = Narrow(text_.view(), address); Failed(n)) return n;
    return sink_->OnReverseLookedUp(address, &parameters, host_names_);
  });
  if (Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << "Failed to add results to cache: " << r;
  }
}

result_t NameServiceLookupTask::Create(IServiceLocator* locator, Mode mode, const wstring_t& text,
                                       const LookupParameters* parameters, IResolverEvents* sink,
                                       Lookup first, Lookup second, NameServiceLookupTask** out) {
  NameServiceLookupTask* task = nullptr;
  if (const result_t r = CreateObject(locator, &task); Failed(r)) return r;
  task->mode_ = mode;
  task->text_ = text;
  task->max_results_ = parameters ? parameters->maxResults : 0;
  task->convert_idn_to_unicode_ =
      mode == Mode::kReverse && parameters ? parameters->convertIdnToUnicode : false;
  task->sink_.Assign(sink);
  task->first_ = std::move(first);
  task->second_ = std::move(second);
  *out = task;
  return results::kOk;
}

template <class Results>
result_t NameServiceLookupTask::Request(IServiceLocator* locator, Mode mode, const wstring_t& text,
                                       IThreadPool* pool, const LookupParameters* parameters,
                                       std::uint32_t timeout_ms, IResolverEvents* sink, Results* out,
                                       Results NameServiceLookupTask::*collected) {
  if (text.empty()) return results::kInvalidArgument;
  std::string name;
  if (!NarrowName(text, name)) return results::kUnspecified;
  auto first = std::make_unique<platform::NameServiceLookup>();
  const auto first_class = mode == Mode::kForward
                               ? platform::NameServiceClass::kHostAddressByName
                               : platform::NameServiceClass::kHostAddressByInetString;
  if (platform::NameServiceLookup::Begin(first_class, name, *first) != 0) return results::kUnspecified;
  Lookup second;
  if (mode == Mode::kForward) {
    // Without the IPv6 lookup the request goes on with the IPv4 one alone.
    second = std::make_unique<platform::NameServiceLookup>();
    if (platform::NameServiceLookup::Begin(platform::NameServiceClass::kDnsTypeAaaa, name, *second) != 0)
      second.reset();
  }
  NameServiceLookupTask* task = nullptr;
  if (const result_t r = Create(locator, mode, text, parameters, sink, std::move(first),
                                std::move(second), &task);
      Failed(r))
    return r;
  InterfacePtr<ITask> hold = InterfacePtr<ITask>::Adopt(task);
  const result_t r = task->RunAndWait(pool, timeout_ms);
  if (Succeeded(r)) {
    *out = task->*collected;
    task->handed_over_ = true;
  }
  return r;
}

result_t NameServiceLookupTask::ForwardLookup(const wstring_t& host, IServiceLocator* locator,
                                              IThreadPool* pool, const LookupParameters* parameters,
                                              std::uint32_t timeout_ms, IResolverEvents* sink,
                                              std::vector<string_t>* addresses) {
  return Request(locator, Mode::kForward, host, pool, parameters, timeout_ms, sink, addresses,
                 &NameServiceLookupTask::addresses_);
}

result_t NameServiceLookupTask::ReverseLookup(const wstring_t& address, IServiceLocator* locator,
                                              IThreadPool* pool, const LookupParameters* parameters,
                                              std::uint32_t timeout_ms, IResolverEvents* sink,
                                              std::vector<wstring_t>* host_names) {
  return Request(locator, Mode::kReverse, address, pool, parameters, timeout_ms, sink, host_names,
                 &NameServiceLookupTask::host_names_);
}

result_t NameServiceLookupTask::RunAndWait(IThreadPool* pool, std::uint32_t timeout_ms) {
  const std::uint32_t limit =
      timeout_ms > 0 && timeout_ms < kShortestWaitMs ? kShortestWaitMs : timeout_ms;
  InterfacePtr<ITaskHandle> handle;
  if (const result_t r = pool->AddTask(this, handle.Out()); Failed(r)) return r;
  const result_t waited = limit == 0 ? handle->Wait() : handle->Wait(limit);
  if (Failed(waited)) return waited;
  return result_;
}

void NameServiceLookupTask::Run(void*) noexcept {
  if (!ZUN_INTERNAL_CHECK(first_ != nullptr)) return;
  const result_t r = Guarded(tracer(), "resolver\t", [&] {
    result_t result = Fetch(*first_);
    if (second_) {
      const result_t r2 = Fetch(*second_);
      // A failed IPv4 lookup is forgiven when the IPv6 one succeeds.
      if (Failed(result) && Succeeded(r2)) result = results::kOk;
    }
    return result;
  });
  result_ = r;
  ran_ = true;
}

result_t NameServiceLookupTask::Fetch(platform::NameServiceLookup& lookup) {
  if (max_results_ != 0 && address_count_ >= max_results_) return results::kOk;
  const std::size_t before = addresses_.size() + host_names_.size();
  result_t result = results::kOk;
  for (;;) {
    platform::NameServiceResultSet set;
    const std::uint32_t error = lookup.Next(set);
    if (error == 0) {
      if (const result_t status = Take(set); status != 0) {
        result = status;
        break;
      }
      continue;
    }
    if (error == kWsaCancelled || error == kWsaECancelled) {
      if (address_count_ == 0) result = results::kTimeout;
    } else if (error == platform::kWsaNoData) {
      result = results::kNotFound;
    } else if (error != platform::kWsaNoMore &&
               addresses_.size() + host_names_.size() == before) {
      // The system's resolver failed (no answer, a server failure) before
      // this lookup gave anything: no success with an empty list.
      result = results::kUnspecified;
    }
    break;
  }
  return result;
}

result_t NameServiceLookupTask::Take(const platform::NameServiceResultSet& set) {
  if (mode_ == Mode::kReverse) {
    if (!set.has_instance_name) return results::kUnexpected;
    wstring_t name;
    if (const result_t r = Widen(set.instance_name, name); Failed(r)) return r;
    if (convert_idn_to_unicode_ && HasAceLabel(name.view())) {
      wstring_t unicode;
      if (const result_t r = HostNameToUnicode(name.view(), unicode); Failed(r)) return r;
      host_names_.push_back(std::move(unicode));
    } else {
      host_names_.push_back(std::move(name));
    }
    return results::kOk;
  }
  if (set.addresses.empty()) return results::kUnexpected;
  result_t status = results::kInvalidType;
  for (const platform::RemoteAddress& address : set.addresses) {
    if (address.family != platform::kFamilyInet && address.family != platform::kFamilyInet6)
      continue;
    std::string text;
    if (const std::uint32_t error = platform::AddressToText(address, text); error != 0) {
      status = AddressTextFailure(error, address.family == platform::kFamilyInet6);
      continue;
    }
    status = results::kOk;
    if (max_results_ == 0 || address_count_ < max_results_) {
      addresses_.emplace_back(text.data(), static_cast<string_t::size_type>(text.size()));
      ++address_count_;
    }
  }
  return status;
}

}  // namespace zun::network_services::dns
