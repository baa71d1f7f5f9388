// The debugger-output channel of the system: narrow text for whoever watches
// the process's debug messages.
//
// By default the text goes to the system log (syslog, priority LOG_DEBUG,
// with the process's own ident and facility). A test or a host may replace
// the sink for the whole process.
#pragma once

namespace zun::platform {

// Receives each text passed to OutputDebugString; never null. Called on the
// caller's thread, possibly on several threads at once.
using DebugOutputSink = void (*)(const char* text);

// Hands `text` (zero-terminated, taken as it is; a null text is ignored) to
// the current sink.
void OutputDebugString(const char* text) noexcept;

// Installs `sink` for the process (null restores the system log) and answers
// the previous sink. Thread-safe.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) noexcept;

}  // namespace zun::platform
