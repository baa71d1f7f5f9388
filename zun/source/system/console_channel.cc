#include "zun/source/system/console_channel.h"

#include <iostream>
#include <string>

#include "platform/debug_output/debug_output.h"

namespace zun::services {
namespace {

// Guards the cached channel against a concurrent last release.
constinit std::mutex g_singleton_lock;
ConsoleChannel* g_cached = nullptr;

}  // namespace

result_t ConsoleChannel::CreateInstance(IServiceLocator* locator, iid_t iid, void** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  try {
    // Released after the lock is left: a last release takes the same lock.
    InterfacePtr<ITraceChannel> hold;
    std::lock_guard guard(g_singleton_lock);
    if (g_cached && g_cached->TryAddRef()) {
      hold = InterfacePtr<ITraceChannel>::Adopt(g_cached);
      return hold->QueryInterface(iid, out);
    }
    auto* channel = new ConsoleChannel();
    hold = InterfacePtr<ITraceChannel>::Adopt(channel);
    const result_t r = channel->QueryInterface(iid, out);
    // A channel that cannot answer the first request is not kept.
    if (Succeeded(r)) g_cached = channel;
    return r;
  } catch (...) {
    return locator ? ResultFromCurrentException(locator, "Can't create object")
                   : ResultFromCaughtException();
  }
}

void ConsoleChannel::DestroySelf(ConsoleChannel* self) noexcept {
  {
    std::lock_guard guard(g_singleton_lock);
    if (g_cached == self) g_cached = nullptr;
  }
  delete self;
}

void ConsoleChannel::FactoryTearDown() noexcept {
  // Every reference must be gone before the module unloads.
  std::lock_guard guard(g_singleton_lock);
  ZUN_INTERNAL_CHECK(g_cached == nullptr);
}

result_t ConsoleChannel::Write(const TraceRecord& record) noexcept {
  std::lock_guard guard(write_lock_);
  std::ostream& out = std::cout;
  if (record.prefix_begin != record.prefix_end)
    out.write(record.prefix_begin, record.prefix_end - record.prefix_begin);
  if (record.message_begin != record.message_end)
    out.write(record.message_begin, record.message_end - record.message_begin);
  out << '\n';
  out.flush();
  if (!out) {
    // Later writes are tried again.
    out.clear();
    return results::kUnspecified;
  }
  return results::kOk;
}

result_t DebugOutputChannel::Write(const TraceRecord& record) noexcept {
  std::lock_guard guard(write_lock_);
  try {
    std::string line;
    line.reserve((record.prefix_end - record.prefix_begin) +
                 (record.message_end - record.message_begin) + 1);
    line.append(record.prefix_begin, record.prefix_end);
    line.append(record.message_begin, record.message_end);
    line.push_back('\n');
    platform::OutputDebugString(line.c_str());
  } catch (...) {
    return ResultFromCaughtException();
  }
  return results::kOk;
}

}  // namespace zun::services
