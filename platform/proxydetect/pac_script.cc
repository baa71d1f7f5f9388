/*
 * Runs a PAC script in its own Duktape heap and keeps the engine within its bounds. Heap holds the
 * counters, and its address is the engine's user data, so the allocator hooks, the time-out check
 * and the native functions all work on the same state. Compile creates the engine, installs the
 * globals and runs the script's top level; FindProxy then renews the deadline and the lookup
 * budget and calls the script's function. Both enter the engine through duk_safe_call and read the
 * outcome from its return code and the two hit flags. These flags are never cleared, so a heap
 * that hit a bound stays unusable.
 */
#include "platform/proxydetect/pac_script.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "duktape.h"
#include "platform/check/internal_check.h"
#include "platform/time/tick_count.h"

namespace zun::platform {

// Must stay at one address while the engine lives, since the engine holds a pointer to it as user
// data. It is therefore handled through a unique_ptr and never moved itself.
struct PacScript::Heap {
  duk_context* context = nullptr;
  std::size_t used = 0;
  std::size_t limit = 0;
  std::uint32_t max_lookups = 0;
  std::uint32_t lookups_left = 0;
  std::uint64_t deadline_ns = 0;
  bool memory_hit = false;
  bool time_hit = false;

  ~Heap() {
    // Runs while the counters still exist: destroying the engine frees its blocks through
    // CountingFree, which updates `used`.
    if (context) duk_destroy_heap(context);
  }
};

}  // namespace zun::platform

namespace zun::platform {
namespace {

// Every block carries its size in front, so that frees and reallocations
// keep the count exact.
constexpr std::size_t kHeader = 16;

// The engine checks the deadline only every few hundred thousand
// instructions, and one instruction can build a large string or array; past
// the deadline every allocation fails, so such a run ends there too.
bool PastDeadline(PacScript::Heap* heap) {
  // Once set, the flag answers without reading the clock, and a later deadline does not revive the
  // heap.
  if (!heap->time_hit && MonotonicNanoseconds() >= heap->deadline_ns) heap->time_hit = true;
  return heap->time_hit;
}

void* CountingAlloc(void* udata, duk_size_t size) {
  auto* heap = static_cast<PacScript::Heap*>(udata);
  if (size == 0) return nullptr;
  if (PastDeadline(heap)) return nullptr;
  // `used` never exceeds `limit`, so the subtraction cannot wrap, whereas `used + size` could.
  // With limit 100 and used 90, a request for 10 passes and one for 11 fails. Headers are not
  // counted.
  if (size > heap->limit - heap->used) {
    // Nothing resets this flag, so one refused request condemns the run even if the script carries
    // on and finishes.
    heap->memory_hit = true;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  heap->used += size;
  return block + kHeader;
}

void CountingFree(void* udata, void* p) {
  if (!p) return;
  auto* heap = static_cast<PacScript::Heap*>(udata);
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  std::size_t size;
  std::memcpy(&size, block, sizeof size);
  heap->used -= size;
  std::free(block);
}

// Follows the realloc contract: a null block is an allocation, size 0 is a free, and on failure
// the old block stays valid and counted.
void* CountingRealloc(void* udata, void* p, duk_size_t size) {
  if (!p) return CountingAlloc(udata, size);
  if (size == 0) {
    CountingFree(udata, p);
    return nullptr;
  }
  auto* heap = static_cast<PacScript::Heap*>(udata);
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  std::size_t old;
  std::memcpy(&old, block, sizeof old);
  // Only growth is checked, so the engine can still shrink blocks after the deadline. A refusal
  // for lateness sets memory_hit too; the callers test time_hit first and so still report a
  // time-out.
  if (size > old && (PastDeadline(heap) || size - old > heap->limit - heap->used)) {
    heap->memory_hit = true;
    return nullptr;
  }
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (!grown) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  // The old size is replaced by the new one: with used 100, a block going from 40 to 60 gives 100
  // - 40 + 60 = 120.
  heap->used = heap->used - old + size;
  return grown + kHeader;
}

}  // namespace
}  // namespace zun::platform

// Called by the engine between bytecode instructions (DUK_USE_EXEC_TIMEOUT_CHECK).
extern "C" duk_bool_t zun_pac_exec_timeout_check(void* udata) {
  auto* heap = static_cast<zun::platform::PacScript::Heap*>(udata);
  return zun::platform::PastDeadline(heap) ? 1 : 0;
}

namespace zun::platform {
namespace {

// Only protected calls enter the engine; a fatal error is its own fault.
void FatalHandler(void*, const char*) {
  ZUN_INTERNAL_CHECK_FAILED();
  std::abort();
}

// Gets back the pointer that Compile gave to duk_create_heap, so native functions need no global
// state to find their budget and deadline.
PacScript::Heap* HeapOf(duk_context* context) {
  duk_memory_functions functions;
  duk_get_memory_functions(context, &functions);
  return static_cast<PacScript::Heap*>(functions.udata);
}

// Requests whose deadline passed before the resolver finished; freed once
// it has.
std::mutex g_abandoned_lock;
std::vector<gaicb*> g_abandoned;

// Each part goes back the way it was obtained: the result to freeaddrinfo, the strdup'ed name to
// free, the hints and the request to delete. Call it only when the resolver is done with the
// request, as it writes to this memory until then.
void FreeRequest(gaicb* request) {
  if (request->ar_result) freeaddrinfo(request->ar_result);
  std::free(const_cast<char*>(request->ar_name));
  delete const_cast<addrinfo*>(request->ar_request);
  delete request;
}

// Runs at the start of each lookup; a request left behind is therefore held until some later
// lookup finds it finished.
void ReapAbandoned() {
  std::lock_guard guard(g_abandoned_lock);
  for (auto i = g_abandoned.begin(); i != g_abandoned.end();) {
    if (gai_error(*i) != EAI_INPROGRESS) {
      FreeRequest(*i);
      i = g_abandoned.erase(i);
    } else {
      ++i;
    }
  }
}

// The first IPv4 address of `name`, or empty, within the deadline.
std::string ResolveIpv4(const char* name, std::uint64_t deadline_ns) {
  ReapAbandoned();
  auto* hints = new addrinfo{};
  hints->ai_family = AF_INET;
  hints->ai_socktype = SOCK_STREAM;
  auto* request = new gaicb{};
  request->ar_name = strdup(name);
  request->ar_request = hints;
  gaicb* list[] = {request};
  // A failed strdup leaves ar_name null and is caught before the resolver sees the request. In
  // both failure cases nothing is pending, so the request can be freed at once.
  if (!request->ar_name || getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
    FreeRequest(request);
    return {};
  }
  // gai_suspend can return early, for instance on a signal, so its result is ignored and the state
  // and the clock are read again on each pass.
  for (;;) {
    const std::uint64_t now = MonotonicNanoseconds();
    if (gai_error(request) != EAI_INPROGRESS || now >= deadline_ns) break;
    const std::uint64_t left = deadline_ns - now;
    // Splits the rest into seconds and nanoseconds: 2500000000 ns become 2 s and 500000000 ns.
    timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    const gaicb* waited[] = {request};
    gai_suspend(waited, 1, &wait);
  }
  // The state is read again after a refused cancel because the lookup may have finished in
  // between; then its result is used. Only a request still in progress is handed to g_abandoned,
  // since freeing it here would pull memory from under the resolver thread.
  if (gai_error(request) == EAI_INPROGRESS && gai_cancel(request) != EAI_CANCELED &&
      gai_error(request) == EAI_INPROGRESS) {
    std::lock_guard guard(g_abandoned_lock);
    g_abandoned.push_back(request);
    return {};
  }
  std::string text;
  // A cancelled request has a nonzero gai_error and falls through to the empty answer.
  if (gai_error(request) == 0 && request->ar_result) {
    char buffer[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(request->ar_result->ai_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, buffer, sizeof buffer)) text = buffer;
  }
  FreeRequest(request);
  return text;
}

// Gives the script an address string or null. An empty host costs no lookup; any other name is
// charged before it is resolved, so failed lookups use up the budget too.
duk_ret_t DnsResolve(duk_context* context) {
  PacScript::Heap* heap = HeapOf(context);
  const char* host = duk_safe_to_string(context, 0);
  if (heap->lookups_left == 0 || !host || !*host) {
    duk_push_null(context);
    return 1;
  }
  --heap->lookups_left;
  const std::string address = ResolveIpv4(host, heap->deadline_ns);
  if (address.empty())
    duk_push_null(context);
  else
    duk_push_string(context, address.c_str());
  return 1;
}

// Picks the first IPv4 address of an interface that is up and not loopback, in the order
// getifaddrs lists them, and falls back to 127.0.0.1. It does not touch the lookup budget.
duk_ret_t MyIpAddress(duk_context* context) {
  std::string address = "127.0.0.1";
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
      // ifa_addr can be null for an interface without an address, so it is tested before the
      // family is read.
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
          (i->ifa_flags & IFF_LOOPBACK))
        continue;
      char buffer[INET_ADDRSTRLEN] = {};
      if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, buffer,
                    sizeof buffer)) {
        address = buffer;
        break;
      }
    }
    freeifaddrs(interfaces);
  }
  duk_push_string(context, address.c_str());
  return 1;
}

// The PAC functions written in the script language, defined as
// non-enumerable globals; helpers stay inside the closure.
constexpr char kPacFunctions[] = R"js((function (g) {
  var resolve = g.dnsResolve;
  function define(name, f) {
    Object.defineProperty(g, name, {value: f, writable: true, enumerable: false, configurable: true});
  }
  function ip4(text) {
    var m = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(text);
    if (!m) return null;
    var n = 0;
    for (var i = 1; i < 5; i++) {
      var part = Number(m[i]);
      if (part > 255) return null;
      n = n * 256 + part;
    }
    return n;
  }
  function gmtLast(args) {
    var a = Array.prototype.slice.call(args);
    var gmt = a.length > 0 && a[a.length - 1] === 'GMT';
    if (gmt) a.pop();
    return {args: a, gmt: gmt, now: new Date()};
  }
  function inRange(n, s, e) { return s <= e ? (n >= s && n <= e) : (n >= s || n <= e); }
  var DAYS = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
  var MONTHS = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];

  define('isPlainHostName', function (host) { return String(host).indexOf('.') < 0; });
  define('dnsDomainIs', function (host, domain) {
    host = String(host); domain = String(domain);
    return host.length >= domain.length && host.substring(host.length - domain.length) === domain;
  });
  define('localHostOrDomainIs', function (host, hostdom) {
    host = String(host); hostdom = String(hostdom);
    return host === hostdom || (host.indexOf('.') < 0 && hostdom.indexOf(host + '.') === 0);
  });
  define('isResolvable', function (host) { return resolve(host) !== null; });
  define('isInNet', function (host, pattern, mask) {
    var a = ip4(String(host));
    if (a === null) {
      var r = resolve(host);
      if (r === null) return false;
      a = ip4(r);
    }
    var p = ip4(String(pattern)), m = ip4(String(mask));
    if (a === null || p === null || m === null) return false;
    return ((a & m) >>> 0) === ((p & m) >>> 0);
  });
  define('dnsDomainLevels', function (host) { return String(host).split('.').length - 1; });
  // Scripts test the same few patterns for every URL: their expressions are
  // kept (a bounded number of them).
  var patterns = Object.create(null), patternCount = 0;
  define('shExpMatch', function (str, shexp) {
    shexp = String(shexp);
    var re = patterns[shexp];
    if (!re) {
      re = new RegExp('^' + shexp.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*')
                                  .replace(/\?/g, '.') + '$');
      if (patternCount < 512) { patterns[shexp] = re; patternCount++; }
    }
    return re.test(String(str));
  });
  define('weekdayRange', function () {
    var c = gmtLast(arguments);
    var day = c.gmt ? c.now.getUTCDay() : c.now.getDay();
    var w1 = DAYS.indexOf(String(c.args[0]));
    var w2 = c.args.length > 1 ? DAYS.indexOf(String(c.args[1])) : w1;
    if (w1 < 0 || w2 < 0) return false;
    return inRange(day, w1, w2);
  });
  define('timeRange', function () {
    var c = gmtLast(arguments), a = c.args.map(Number), d = c.now;
    var now = (c.gmt ? d.getUTCHours() : d.getHours()) * 3600 +
              (c.gmt ? d.getUTCMinutes() : d.getMinutes()) * 60 +
              (c.gmt ? d.getUTCSeconds() : d.getSeconds());
    if (a.length === 1) return Math.floor(now / 3600) === a[0];
    if (a.length === 2) return inRange(now, a[0] * 3600, a[1] * 3600 - 1);
    if (a.length === 4) return inRange(now, a[0] * 3600 + a[1] * 60, a[2] * 3600 + a[3] * 60 - 1);
    if (a.length === 6)
      return inRange(now, a[0] * 3600 + a[1] * 60 + a[2], a[3] * 3600 + a[4] * 60 + a[5]);
    return false;
  });
  define('dateRange', function () {
    var c = gmtLast(arguments), d = c.now;
    var now = {D: c.gmt ? d.getUTCDate() : d.getDate(), M: c.gmt ? d.getUTCMonth() : d.getMonth(),
               Y: c.gmt ? d.getUTCFullYear() : d.getFullYear()};
    var parts = [];
    for (var i = 0; i < c.args.length; i++) {
      var v = c.args[i], month = MONTHS.indexOf(String(v));
      if (month >= 0) { parts.push(['M', month]); continue; }
      v = Number(v);
      if (v >= 1 && v <= 31) parts.push(['D', v]);
      else if (v > 31) parts.push(['Y', v]);
      else return false;
    }
    if (parts.length === 1) return now[parts[0][0]] === parts[0][1];
    if (parts.length === 0 || parts.length % 2 || parts.length > 6) return false;
    var half = parts.length / 2;
    function value(list) {
      var n = 0;
      ['Y', 'M', 'D'].forEach(function (kind) {
        list.forEach(function (p) { if (p[0] === kind) n = n * 10000 + p[1]; });
      });
      return n;
    }
    var first = parts.slice(0, half), last = parts.slice(half);
    for (var j = 0; j < half; j++) if (first[j][0] !== last[j][0]) return false;
    var current = first.map(function (p) { return [p[0], now[p[0]]]; });
    return inRange(value(current), value(first), value(last));
  });
  define('alert', function () {});
})(this);
)js";

// Runs inside duk_safe_call, because each step can throw when an allocation is refused. Index -2
// is the global object while a function lies on top of it.
duk_ret_t SetUpGlobals(duk_context* context, void*) {
  duk_push_global_object(context);
  duk_del_prop_string(context, -1, "Duktape");
  duk_push_c_function(context, DnsResolve, 1);
  duk_put_prop_string(context, -2, "dnsResolve");
  duk_push_c_function(context, MyIpAddress, 0);
  duk_put_prop_string(context, -2, "myIpAddress");
  duk_pop(context);
  // Must follow the definition of dnsResolve: the closure captures that function once, for
  // isResolvable and isInNet. A script that later replaces the global does not change those two,
  // and their lookups count against the same budget. Ranges may wrap: weekdayRange('FRI', 'MON')
  // tests 5 to 1 and holds for days 5, 6, 0 and 1.
  duk_eval_string_noresult(context, kPacFunctions);
  return 0;
}

struct Source {
  std::string_view text;
};

duk_ret_t CompileAndRun(duk_context* context, void* udata) {
  const Source* source = static_cast<const Source*>(udata);
  // Compiles the text as a program, so its top-level functions become globals, where CallFindProxy
  // looks for them. A syntax error or a throw leaves through the enclosing duk_safe_call.
  duk_compile_lstring(context, 0, source->text.data(), source->text.size());
  duk_call(context, 0);
  return 0;
}

struct Call {
  std::string_view url;
  std::string_view host;
  std::string* answer;
  bool is_string = false;
};

duk_ret_t CallFindProxy(duk_context* context, void* udata) {
  Call* call = static_cast<Call*>(udata);
  duk_get_global_string(context, "FindProxyForURL");
  // A negative return code makes the engine throw a TypeError, so a missing function reaches
  // FindProxy as a failed call.
  if (!duk_is_function(context, -1)) return DUK_RET_TYPE_ERROR;
  duk_push_lstring(context, call->url.data(), call->url.size());
  duk_push_lstring(context, call->host.data(), call->host.size());
  duk_call(context, 2);
  if (duk_is_string(context, -1)) {
    duk_size_t length = 0;
    const char* text = duk_get_lstring(context, -1, &length);
    // Copied with its length while the value is still on the engine's stack; the pointer belongs
    // to the engine, and a NUL inside the string does not cut it short.
    call->answer->assign(text, length);
    call->is_string = true;
  }
  return 0;
}

}  // namespace

PacScript::PacScript(std::unique_ptr<Heap> heap) : heap_(std::move(heap)) {}
// Defined here, where Heap is a complete type, as unique_ptr needs that to delete it.
PacScript::~PacScript() = default;

bool PacScript::spent() const noexcept { return heap_->memory_hit || heap_->time_hit; }

std::uint32_t PacScript::Compile(std::string_view text, const PacLimits& limits,
                                 std::uint64_t deadline_ns, std::unique_ptr<PacScript>& out) {
  out.reset();
  auto heap = std::make_unique<Heap>();
  // The bounds must be in place before duk_create_heap, which already allocates through
  // CountingAlloc; with limit and deadline still 0 the first request would fail.
  heap->limit = limits.memory_limit;
  heap->max_lookups = limits.max_lookups;
  heap->lookups_left = limits.max_lookups;
  heap->deadline_ns = deadline_ns;
  heap->context =
      duk_create_heap(CountingAlloc, CountingRealloc, CountingFree, heap.get(), FatalHandler);
  if (!heap->context) return kErrorBadAutoProxyScript;
  duk_context* context = heap->context;
  if (duk_safe_call(context, SetUpGlobals, nullptr, 0, 1) != DUK_EXEC_SUCCESS)
    return heap->time_hit ? kErrorWinHttpTimeout : kErrorBadAutoProxyScript;
  duk_set_top(context, 0);
  Source source{text};
  const duk_int_t r = duk_safe_call(context, CompileAndRun, &source, 0, 1);
  // Drops the script's completion value or the error object, so the next call starts on an empty
  // stack.
  duk_set_top(context, 0);
  // The time-out is judged before the other failures because a late run also ends in a throw or a
  // refused allocation, which would otherwise pass for a bad script.
  if (heap->time_hit) return kErrorWinHttpTimeout;
  if (r != DUK_EXEC_SUCCESS || heap->memory_hit) return kErrorBadAutoProxyScript;
  out.reset(new PacScript(std::move(heap)));
  return 0;
}

std::uint32_t PacScript::FindProxy(std::string_view url, std::string_view host,
                                   std::uint64_t deadline_ns, std::string& answer) {
  answer.clear();
  // Stands before the deadline is renewed: the hit flags outlast it, and a spent engine must not
  // be entered again.
  if (spent()) return heap_->time_hit ? kErrorWinHttpTimeout : kErrorBadAutoProxyScript;
  heap_->deadline_ns = deadline_ns;
  heap_->lookups_left = heap_->max_lookups;
  Call call{url, host, &answer};
  // The Call struct only borrows url, host and answer, which suffices because the engine copies
  // the two strings and the call ends before they go away.
  const duk_int_t r = duk_safe_call(heap_->context, CallFindProxy, &call, 0, 1);
  duk_set_top(heap_->context, 0);
  if (heap_->time_hit) return kErrorWinHttpTimeout;
  if (r != DUK_EXEC_SUCCESS || heap_->memory_hit || !call.is_string) {
    answer.clear();
    return kErrorBadAutoProxyScript;
  }
  return 0;
}

}  // namespace zun::platform
