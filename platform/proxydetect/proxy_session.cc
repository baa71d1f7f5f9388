/*
 * Answers which proxy to use for a URL by finding, downloading, compiling and running a PAC script
 * within one overall time limit. GetProxyForUrl drives the steps and ConvertAnswer turns the
 * script's text into a ProxyInfo. Two levels of locks are at work: lock_ guards the map of scripts
 * and is held briefly, while each entry's own lock is held through download and run. A slow script
 * thus holds up only callers of the same URL.
 */
#include "platform/proxydetect/proxy_session.h"

#include <algorithm>

#include "platform/curl/curl_binding.h"
#include "platform/proxydetect/pac_fetch.h"
#include "platform/proxydetect/wpad.h"
#include "platform/time/tick_count.h"

namespace zun::platform {
namespace {

constexpr std::uint64_t kNanosecondsPerMs = 1000000;

bool Unlimited(std::uint32_t timeout_ms) { return timeout_ms == 0 || timeout_ms == 0xFFFFFFFF; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

std::unique_ptr<ProxySession> ProxySession::Open(std::uint32_t& error) {
  error = LoadCurl() == 0 ? 0 : 126;
  if (error) return nullptr;
  return std::unique_ptr<ProxySession>(new ProxySession);
}

std::uint32_t ProxySession::DetectAutoProxyConfigUrl(std::string& url) {
  // The qualifier selects the free function; without it the method would call itself.
  return platform::DetectAutoProxyConfigUrl(url);
}

void ProxySession::ForgetScripts() {
  std::lock_guard guard(lock_);
  // A run in progress keeps its entry alive through its own shared_ptr and finishes undisturbed.
  scripts_.clear();
}

ProxyInfo ProxySession::ConvertAnswer(std::string_view answer) {
  ProxyInfo info;
  bool direct = false;
  bool other = false;
  while (!answer.empty()) {
    // Without a further semicolon `end` is the whole length, and the second min below keeps
    // remove_prefix within the text.
    const std::size_t end = std::min(answer.find(';'), answer.size());
    const std::string_view entry = Trim(answer.substr(0, end));
    answer.remove_prefix(std::min(end + 1, answer.size()));
    if (entry.empty()) continue;
    const std::size_t blank = entry.find_first_of(" \t");
    const std::string_view kind = entry.substr(0, blank);
    const std::string_view where =
        blank == std::string_view::npos ? std::string_view() : Trim(entry.substr(blank));
    if (EqualsNoCase(kind, "DIRECT") && where.empty()) {
      direct = true;
    } else if ((EqualsNoCase(kind, "PROXY") || EqualsNoCase(kind, "HTTP")) && !where.empty() &&
               where.find_first_of(" \t") == std::string_view::npos) {
      if (!info.proxy.empty()) info.proxy += ';';
      info.proxy += where;
    } else {
      // Covers other kinds and malformed entries such as "PROXY a b" or "DIRECT x".
      other = true;
    }
  }
  // "PROXY a:1; DIRECT" gives proxy "a:1" and no_proxy false; "SOCKS c:3; DIRECT" gives an empty
  // proxy and no_proxy false.
  info.no_proxy = direct && info.proxy.empty() && !other;
  return info;
}

std::uint32_t ProxySession::GetProxyForUrl(const ProxyRequest& request, ProxyInfo& info,
                                           std::string& why) {
  info = {};
  why.clear();
  const std::uint64_t start = MonotonicNanoseconds();
  const std::uint64_t end =
      Unlimited(request.timeout_ms) ? UINT64_MAX : start + request.timeout_ms * kNanosecondsPerMs;
  // Time left until the fixed end, in whole milliseconds and capped. Less than 1 ms counts as 0.
  // Time spent on detection or on waiting for a lock is charged as well.
  auto remaining_ms = [end](std::uint64_t cap_ms) {
    const std::uint64_t now = MonotonicNanoseconds();
    const std::uint64_t left = end == UINT64_MAX ? UINT64_MAX : (end > now ? end - now : 0);
    return std::min<std::uint64_t>(left / kNanosecondsPerMs, cap_ms);
  };

  std::string script_url = request.config_url;
  if (request.auto_detect) {
    if (const std::uint32_t r = DetectAutoProxyConfigUrl(script_url); r != 0) {
      why = "no WPAD server";
      return r;
    }
  }
  std::shared_ptr<Cached> cached;
  {
    std::lock_guard guard(lock_);
    std::shared_ptr<Cached>& slot = scripts_[script_url];
    if (!slot) slot = std::make_shared<Cached>();
    // The copy keeps the entry alive after lock_ is released, even if the map drops it meanwhile.
    cached = slot;
  }
  // Declared after `cached`, so it unlocks before the last reference can destroy the mutex.
  std::lock_guard run(cached->lock);
  // Empty on first use, and also after a failed download or compile, so the next caller tries
  // again.
  if (!cached->script) {
    const std::uint64_t fetch_ms = remaining_ms(kFetchCapMs);
    std::string text;
    if (fetch_ms == 0) return kErrorWinHttpTimeout;
    if (const std::uint32_t r = FetchPacScript(script_url, static_cast<std::uint32_t>(fetch_ms),
                                               kMaxScriptBytes, text, why);
        r != 0)
      return r;
    const std::uint64_t deadline = MonotonicNanoseconds() + remaining_ms(kRunCapMs) * kNanosecondsPerMs;
    if (const std::uint32_t r = PacScript::Compile(text, limits_, deadline, cached->script); r != 0) {
      why = r == kErrorWinHttpTimeout ? "the script ran out of time" : "the script does not compile";
      return r;
    }
  }
  // Computed anew, so compiling and running each get their own cap within the overall limit.
  const std::uint64_t deadline = MonotonicNanoseconds() + remaining_ms(kRunCapMs) * kNanosecondsPerMs;
  std::string answer;
  const std::uint32_t r = cached->script->FindProxy(request.url, request.host, deadline, answer);
  if (cached->script->spent()) {
    cached->script.reset();
    // lock_ is taken here inside the entry's lock; nowhere is an entry's lock awaited while lock_
    // is held, so the two cannot deadlock.
    std::lock_guard guard(lock_);
    // After ForgetScripts the URL may already map to a newer entry, which must stay.
    if (auto i = scripts_.find(script_url); i != scripts_.end() && i->second == cached)
      scripts_.erase(i);
  }
  if (r != 0) {
    why = r == kErrorWinHttpTimeout ? "FindProxyForURL ran out of time"
                                    : "FindProxyForURL failed or gave no string";
    return r;
  }
  info = ConvertAnswer(answer);
  return 0;
}

}  // namespace zun::platform
