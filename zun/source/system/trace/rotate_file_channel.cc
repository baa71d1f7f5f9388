/*
 * Writes trace lines to a series of files, switching to a new one by size or by calendar period.
 * Init picks up the last file or opens a new one; after that Write asks RotationDue before each
 * line and, when a switch is due, calls OpenNextFile and then CleanUp to delete the oldest files.
 * The public methods take the lock through Held, which also records the holding thread so that
 * Write can refuse a line traced from inside the channel. The private helpers take no lock
 * themselves.
 */
#include "zun/source/system/trace/rotate_file_channel.h"

#include <algorithm>

#include "platform/thread/thread_id.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/file_flags.h"
#include "zun/rtl/fs/fs_helpers.h"
#include "zun/source/system/trace/local_parts.h"
#include "zun/source/system/trace/record_fields.h"
#include "zun/source/system/trace/rotate_file_names.h"
#include "zun/system/detail/delete_file.h"

namespace zun::services {
namespace {

constexpr const char* kSource = "rotate_file_channel: ";

std::u16string_view View(const char16_t* s) noexcept {
  return s ? std::u16string_view(s) : std::u16string_view();
}

// Null and empty count as the same text, since View turns both into an empty view.
bool SameText(const char16_t* a, const char16_t* b) noexcept { return View(a) == View(b); }

}  // namespace

RotateFileChannel::Held::Held(const RotateFileChannel& channel)
    : channel_(channel), guard_(channel.lock_) {
  // Relaxed: only this thread ever compares against its own id.
  channel_.holder_.store(platform::GetCurrentThreadId(), std::memory_order_relaxed);
}

// This body runs before guard_ is destroyed, so the id is cleared while the lock is still held.
// Cleared later, the 0 could overwrite the next holder's id.
RotateFileChannel::Held::~Held() { channel_.holder_.store(0, std::memory_order_relaxed); }

RotateFileChannel::~RotateFileChannel() { CloseFile(); }

// Does nothing when no file is open. The footer uses key_, so a caller that changes the key must
// call this first.
void RotateFileChannel::CloseFile() noexcept {
  if (!file_.is_open()) return;
  std::string footer;
  try {
    // If the clock or the text throws, the file is still closed, with an empty footer.
    footer = trace::FooterText(clock_());
  } catch (...) {
  }
  file_.Close(footer, key_);
}

std::string RotateFileChannel::Header(datetime::DateTime now) const {
  return trace::HeaderText(now, platform::GetCurrentProcessId(), header_text_);
}

std::u16string RotateFileChannel::current_path() const {
  Held guard(*this);
  // path_ keeps its value after a close, so it counts only while the file is open.
  return file_.is_open() ? path_ : std::u16string();
}

result_t RotateFileChannel::Validate(const RotateFileChannelSettings* s) noexcept {
  if (!s || View(s->prefix).empty()) return results::kInvalidArgument;
  // A total limit needs a file limit no larger than itself: total 500 with file 100 passes, total
  // 500 with file 0 or 600 does not. Zero switches a limit off.
  if (s->max_total_size != 0 && (s->max_file_size == 0 || s->max_total_size < s->max_file_size))
    return results::kInvalidArgument;
  return results::kOk;
}

void RotateFileChannel::Store(const RotateFileChannelSettings& settings) {
  // Both texts are copied before any member changes, so a failed allocation leaves the old
  // settings whole. It also allows `settings` to refer to the strings being replaced.
  wstring_t prefix(View(settings.prefix));
  wstring_t directory(View(settings.directory));
  prefix_ = std::move(prefix);
  directory_ = std::move(directory);
  settings_ = settings;
  // The assignment above brought in the caller's pointers; from here on settings_ refers to the
  // channel's own strings.
  settings_.prefix = prefix_.c_str();
  settings_.directory = directory_.c_str();
}

result_t RotateFileChannel::CreateDirectory(std::u16string_view directory) const {
  if (directory.empty()) return results::kOk;  // the working directory
  const result_t r = system::CreateDirectoryTree(directory);
  ZUN_THROW_IF_FAILED(r);
  return r;
}

result_t RotateFileChannel::Init(const RotateFileChannelSettings* settings, const char* header_text,
                                 const std::uint8_t* key_begin,
                                 const std::uint8_t* key_end) noexcept {
  if (result_t r = Validate(settings); Failed(r)) return r;
  Held guard(*this);
  return Guarded(tracer(), kSource, [&] {
    // Comes before Store, so a directory that cannot be made leaves the settings untouched.
    CreateDirectory(View(settings->directory));
    Store(*settings);
    header_text_ = header_text ? header_text : "";
    // The key and header text must be in place before a file is opened, as both go into opening
    // it, and the key also decides which names match.
    key_.Assign(key_begin, key_end);
    // Any answer but kOk, a failure included, just leads to a new file.
    if (settings_.continue_last_file && ContinueLastFile() == results::kOk) return results::kOk;
    ZUN_THROW_IF_FAILED(OpenNextFile());
    return results::kOk;
  });
}

result_t RotateFileChannel::ContinueLastFile() {
  std::vector<Member> members;
  std::uint64_t total = 0;
  if (Failed(EnumerateSeries(&members, &total)) || members.empty()) return results::kFalse;
  // EnumerateSeries sorts by name, and the last name is taken as the newest file.
  const Member& last = members.back();
  // A file of the other kind (plain against obfuscated) is not continued:
  // one file holds one kind of bytes.
  const bool keyed_name = std::u16string_view(last.name).ends_with(u".enc1");
  if (keyed_name != !key_.empty()) return results::kFalse;
  platform::FileTimes times;
  if (result_t r = system::GetFileTimes(last.path, &times); Failed(r)) return r;
  // RotationDue reads the size and the stamp, so both are set before it is asked. With the
  // creation time as stamp, a daily file created yesterday is not continued today.
  current_size_ = last.size;
  stamp_ = datetime::DateTime(times.creation);
  stamp_parts_ = trace::LocalParts(stamp_);
  const datetime::DateTime now = clock_();
  if (RotationDue(now)) return results::kFalse;
  if (result_t r = file_.Open(last.path, file_flags::OpenExisting, key_, Header(now)); Failed(r)) {
    CloseFile();
    return r;
  }
  path_ = last.path;
  std::uint64_t size = 0;
  // Opening may have changed the size since the listing; if it cannot be read, the listed size
  // stands.
  if (Succeeded(file_.Size(&size))) current_size_ = size;
  return results::kOk;
}

result_t RotateFileChannel::OpenNextFile(bool report) {
  CloseFile();
  const datetime::DateTime now = clock_();
  // The index tells apart files opened within one second. It restarts at 0 in a new second and
  // otherwise goes on from the last name tried.
  if (stamp_.is_invalid() || stamp_.UnixSeconds() != now.UnixSeconds()) index_ = 0;
  const datetime::DateTimeParts local = trace::LocalParts(now);
  const std::string header = Header(now);
  // At most 1,000 names are tried: from index 3, those numbered 3 to 1002. Only kAlreadyExists
  // leads to another try.
  const std::uint32_t limit = index_ + 1000;
  result_t r;
  std::u16string path;
  do {
    path = trace::JoinPath(
        View(settings_.directory),
        trace::SeriesFileName(View(settings_.prefix), local, index_, !key_.empty()));
    ++index_;
    r = file_.Open(path, file_flags::CreateNew, key_, header);
  } while (r == results::kAlreadyExists && index_ < limit);
  if (file_.is_open()) path_ = path;
  if (Failed(r)) {
    if (report) {
      ZUN_TRACE_ERROR(tracer()) << kSource << "cannot open the next trace file; result = "
                                << Hex(static_cast<std::uint32_t>(r));
    }
    return r;
  }
  std::uint64_t size = 0;
  if (result_t s = file_.Size(&size); Failed(s)) return s;
  current_size_ = size;
  // Set only on success. The local fields are kept so that RotationDue has to convert only the
  // current time.
  stamp_ = now;
  stamp_parts_ = local;
  return results::kOk;
}

bool RotateFileChannel::RotationDue(datetime::DateTime now) const {
  // The size is compared before the line is added, so a file can pass the limit: with a limit of
  // 1,000 a file of exactly 1,000 bytes still takes the next line.
  if (settings_.max_file_size != 0 && current_size_ > settings_.max_file_size) return true;
  const std::uint32_t period = settings_.rotation_period;
  // Any period outside this range means rotation by size alone.
  if (period < rotation_period::kMonthly || period > rotation_period::kHourly) return false;
  if (stamp_.is_invalid() || !stamp_.is_set()) return false;
  const datetime::DateTimeParts n = trace::LocalParts(now);
  const datetime::DateTimeParts& s = stamp_parts_;
  // These cases compare calendar fields, not elapsed time: an hourly file opened at 10:59 is due
  // at 11:00. The larger fields are compared too, or the same month a year later would look
  // unchanged.
  switch (period) {
    case rotation_period::kMonthly:
      return n.year != s.year || n.month != s.month;
    case rotation_period::kDaily:
      return n.year != s.year || n.month != s.month || n.day != s.day;
    case rotation_period::kHourly:
      return n.year != s.year || n.month != s.month || n.day != s.day || n.hour != s.hour;
    default: {  // weekly
      // Signed: a clock set back is no reason to switch.
      const std::int64_t days =
          (static_cast<std::int64_t>(now.value()) - static_cast<std::int64_t>(stamp_.value())) /
          static_cast<std::int64_t>(datetime::DateTime::kTicksPerDay);
      if (days > 7) return true;
      // A file opened on day_of_week 3 is due five days later, when day_of_week is 1. The last
      // test keeps a switch from happening within the same calendar day.
      return n.day_of_week == 1 && s.day_of_week != 1 && days >= 0 &&
             !(n.year == s.year && n.day_of_year == s.day_of_year);
    }
  }
}

result_t RotateFileChannel::EnumerateSeries(std::vector<Member>* members,
                                            std::uint64_t* total) const {
  members->clear();
  *total = 0;
  const std::u16string_view directory = View(settings_.directory);
  const std::u16string_view prefix = View(settings_.prefix);
  const result_t r =
      system::EnumerateFiles(trace::JoinPath(directory, u"*"), [&](const system::FoundFile& found) {
        const std::u16string_view name(found.name.data(), found.name.size());
        if (found.attributes & platform::kFileAttributeDirectory) return true;
        if (!trace::IsSeriesFileName(prefix, name)) return true;
        members->push_back({std::u16string(name), trace::JoinPath(directory, name), found.size});
        *total += found.size;
        return true;
      });
  // A search that finds nothing is an empty series, not a failure.
  if (Failed(r) && r != results::kFileNotFound) return r;
  std::sort(members->begin(), members->end(),
            [](const Member& a, const Member& b) { return a.name < b.name; });
  return results::kOk;
}

result_t RotateFileChannel::CleanUp() {
  std::vector<Member> members;
  std::uint64_t total = 0;
  if (result_t r = EnumerateSeries(&members, &total); Failed(r)) return r;
  std::size_t oldest = 0;
  // At least one member always stays. With a count limit of 3 and five files, two go; with a total
  // limit of 250 and three files of 100, one goes and 200 remain.
  auto over = [&] {
    const std::size_t left = members.size() - oldest;
    return left > 1 && ((settings_.max_file_count != 0 && left > settings_.max_file_count) ||
                        (settings_.max_total_size != 0 && total > settings_.max_total_size));
  };
  while (over()) {
    const Member& victim = members[oldest++];
    if (victim.path == path_) continue;       // never the file being written
    system::DeleteFile(victim.path.c_str());  // a failure is ignored
    total -= victim.size;
  }
  return results::kOk;
}

result_t RotateFileChannel::Write(const TraceRecord& record) noexcept {
  const std::string_view prefix = trace::PrefixOf(record);
  const std::string_view message = trace::MessageOf(record);
  // A line traced by this channel itself while it holds the lock.
  if (holder_.load(std::memory_order_relaxed) == platform::GetCurrentThreadId())
    return results::kFalse;
  // Taken only after the check above, since a thread already holding the lock would otherwise try
  // to take it again.
  Held guard(*this);
  // No tracer here, and no report from OpenNextFile below: a failure reaches the caller only as a
  // result, without producing another trace line.
  return Guarded(nullptr, kSource, [&] {
    if (RotationDue(clock_())) {
      // On failure the old file is already closed, but its size and stamp remain, so a later write
      // finds the rotation still due and tries again.
      if (result_t r = OpenNextFile(false); Failed(r)) return r;
      if (result_t r = CleanUp(); Failed(r)) return r;
    }
    if (!file_.is_open()) return results::kFalse;
    line_.clear();
    line_.append(prefix).append(message).append("\r\n");
    const result_t r = file_.WritePiece(line_, key_);
    if (Succeeded(r)) current_size_ += line_.size();
    return r;
  });
}

result_t RotateFileChannel::SetSettings(const RotateFileChannelSettings* settings) noexcept {
  if (result_t r = Validate(settings); Failed(r)) return r;
  Held guard(*this);
  return Guarded(tracer(), kSource, [&] {
    // With the same series only the limits and the period can matter, so the open file goes on and
    // the next Write applies them.
    if (SameText(settings->prefix, settings_.prefix) &&
        SameText(settings->directory, settings_.directory)) {
      Store(*settings);
      return results::kOk;
    }
    // Made while the old file is still open, so a failure here leaves the channel writing as
    // before.
    CreateDirectory(View(settings->directory));
    CloseFile();  // the footer goes to the old series
    Store(*settings);
    ZUN_THROW_IF_FAILED(OpenNextFile());
    return results::kOk;
  });
}

result_t RotateFileChannel::GetSettings(RotateFileChannelSettings* out) noexcept {
  if (!out) return results::kInvalidArgument;
  Held guard(*this);
  return Guarded(tracer(), kSource, [&] {
    *out = settings_;
    return results::kOk;
  });
}

result_t RotateFileChannel::SetHeaderText(const char* text) noexcept {
  Held guard(*this);
  return Guarded(tracer(), kSource, [&] {
    header_text_ = text ? text : "";
    return results::kOk;
  });
}

result_t RotateFileChannel::GetHeaderText(string_t* out) noexcept {
  if (!out) return results::kInvalidArgument;
  Held guard(*this);
  return Guarded(tracer(), kSource, [&] {
    out->assign(header_text_.data(), static_cast<string_t::size_type>(header_text_.size()));
    return results::kOk;
  });
}

result_t RotateFileChannel::SetKey(const std::uint8_t* key_begin,
                                   const std::uint8_t* key_end) noexcept {
  Held guard(*this);
  return Guarded(tracer(), kSource, [&] {
    // The old file's footer is obfuscated with the key its bytes were
    // written with, so the footer is written before the key changes.
    CloseFile();
    key_.Assign(key_begin, key_end);
    // Always a new file, because one file holds bytes of one key, and the name depends on whether
    // there is a key.
    ZUN_THROW_IF_FAILED(OpenNextFile());
    return results::kOk;
  });
}

result_t RotateFileChannel::GetKey(std::vector<std::uint8_t>* out) noexcept {
  if (!out) return results::kInvalidArgument;
  Held guard(*this);
  return Guarded(tracer(), kSource, [&] {
    *out = key_.bytes();
    return results::kOk;
  });
}

result_t RotateFileChannel::Flush() noexcept {
  Held guard(*this);
  // Unlike Write, which answers kFalse without a file, this reports a failure.
  if (!file_.is_open()) return results::kInvalidState;
  return file_.Flush();
}

}  // namespace zun::services
