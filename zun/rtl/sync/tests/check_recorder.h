// Counts internal-check reports while a test runs. Each check site reports
// once per process, so a test expects a report only from a site no other test
// of the binary reaches.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "platform/check/internal_check.h"

namespace zun::testing {

class CheckRecorder {
 public:
  CheckRecorder() {
    count().store(0);
    previous_ = platform::SetInternalCheckHook(&Record);
  }
  ~CheckRecorder() { platform::SetInternalCheckHook(previous_); }
  CheckRecorder(const CheckRecorder&) = delete;
  CheckRecorder& operator=(const CheckRecorder&) = delete;

  int reports() const { return count().load(); }

 private:
  static std::atomic<int>& count() {
    static std::atomic<int> reports{0};
    return reports;
  }
  static void Record(const char*, int) { count().fetch_add(1); }

  platform::InternalCheckHook previous_;
};

}  // namespace zun::testing
