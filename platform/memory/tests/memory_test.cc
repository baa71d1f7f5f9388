#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/memory/aligned_memory.h"
#include "platform/memory/virtual_memory.h"

namespace zun::platform {
namespace {

bool AllZero(const void* block, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i)
    if (p[i] != 0) return false;
  return true;
}

bool PageAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % PageSize() == 0; }

TEST(VirtualMemory, AllocatedPagesAreAlignedZeroedAndWritable) {
  const std::size_t size = 3 * PageSize() + 100;
  auto* block = static_cast<unsigned char*>(AllocateMemory(size));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(PageAligned(block));
  EXPECT_TRUE(AllZero(block, size));
  std::memset(block, 0xA5, size);
  EXPECT_TRUE(ReleaseMemory(block, size));
}

TEST(VirtualMemory, CommitAndDecommitWithinAReservation) {
  const std::size_t page = PageSize();
  auto* base = static_cast<unsigned char*>(ReserveMemory(4 * page));
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(PageAligned(base));
  // Any range within the pages it touches.
  ASSERT_TRUE(CommitMemory(base + page + 10, page));
  std::memset(base + page, 0x5A, 2 * page);
  ASSERT_TRUE(DecommitMemory(base + page, 2 * page));
  ASSERT_TRUE(CommitMemory(base + page, 2 * page));
  EXPECT_TRUE(AllZero(base + page, 2 * page)) << "a decommitted page reads as zeros again";
  EXPECT_TRUE(ReleaseMemory(base, 4 * page));
}

TEST(VirtualMemory, BadRequestsAnswerWin32Errors) {
  static int local = 0;
  auto* unaligned = reinterpret_cast<char*>(PageSize()) + 1;
  struct Case {
    const char* what;
    bool (*call)();  // true when the call failed
    std::uint32_t error;
  };
  const Case cases[] = {
      {"reserve 0", [] { return ReserveMemory(0) == nullptr; }, kErrorInvalidParameter},
      {"allocate 0", [] { return AllocateMemory(0) == nullptr; }, kErrorInvalidParameter},
      {"allocate all", [] { return AllocateMemory(SIZE_MAX - 10) == nullptr; },
       kErrorNotEnoughMemory},
      {"reserve 2^62", [] { return ReserveMemory(std::size_t{1} << 62) == nullptr; },
       kErrorNotEnoughMemory},
      {"commit null", [] { return !CommitMemory(nullptr, 10); }, kErrorInvalidParameter},
      {"commit 0 bytes", [] { return !CommitMemory(&local, 0); }, kErrorInvalidParameter},
      {"release null", [] { return !ReleaseMemory(nullptr, 100); }, kErrorInvalidParameter},
      {"release unaligned", [] { return !ReleaseMemory(&local, 100); }, kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  SetLastError(0);
  EXPECT_FALSE(DecommitMemory(unaligned, 1));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST(AlignedMemory, BlocksHonourTheirAlignment) {
  for (std::size_t alignment : {1u, 8u, 512u, 4096u}) {
    for (std::size_t size : {1u, 512u, 1536u, 5000u}) {
      auto* block = static_cast<unsigned char*>(AllocateAligned(size, alignment));
      ASSERT_NE(block, nullptr) << size << "/" << alignment;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
      std::memset(block, 1, size);
      FreeAligned(block);
    }
  }
  FreeAligned(nullptr);
}

TEST(AlignedMemory, BadRequestsAnswerWin32Errors) {
  EXPECT_EQ(AllocateAligned(0, 512), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_EQ(AllocateAligned(100, 3), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_EQ(AllocateAligned(SIZE_MAX - 10, 512), nullptr);
  EXPECT_EQ(GetLastError(), kErrorNotEnoughMemory);
}

}  // namespace
}  // namespace zun::platform
