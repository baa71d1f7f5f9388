// What the signature reader's fuzz target and its corpus tool share: a tracer
// that formats every line and keeps none, so that tracing is fuzzed too.
#pragma once

#include <cstdlib>

#include "zun/rtl/testing/test_services.h"

namespace zun::fuzz {

class DiscardingTracer final : public testing::StackObject<ITracer> {
 public:
  result_t BeginRecord(std::uint32_t, char** buffer, std::uint32_t size) override {
    if (!buffer) return results::kInvalidArgument;
    void* block = std::realloc(*buffer, size ? size : 1);
    if (!block) return results::kOutOfMemory;
    *buffer = static_cast<char*>(block);
    return results::kOk;
  }
  result_t CommitRecord(char* buffer, std::uint32_t) override {
    std::free(buffer);
    return results::kOk;
  }
};

}  // namespace zun::fuzz
