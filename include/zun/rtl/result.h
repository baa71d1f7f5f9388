// Result codes: the answer of every operation of the framework's interfaces.
//
// A result is a signed 32-bit value. Anything that is not negative is success
// (0 plain success, 1 "False": completed without the outcome asked for);
// anything negative is failure. Framework codes live in 0x80000001 and
// 0x80000040..0x80000221, platform codes (translated Windows errors) in
// 0x80010100..0x80010110.
#pragma once

#include <cstdint>

namespace zun {

using result_t = std::int32_t;
using iid_t = std::uint32_t;    // interface id
using clsid_t = std::uint32_t;  // class id

// Result codes are written as 32-bit patterns and become signed here. A pattern with the top bit
// set turns negative: 0x80000001 becomes -2147483647. The constants below rely on this, because
// the sign is the whole success test.
constexpr result_t ResultCode(std::uint32_t bits) noexcept { return static_cast<result_t>(bits); }

// Only the sign counts, so kFalse (1) passes just as kOk does. A caller that must tell the two
// apart has to compare with kOk itself.
constexpr bool Succeeded(result_t r) noexcept { return r >= 0; }
constexpr bool Failed(result_t r) noexcept { return r < 0; }

// The platform family: bits 16..30 equal 0x0001.
constexpr bool IsPlatformResult(result_t r) noexcept {
  // The mask drops the sign bit and the low 16 bits, so the family does not depend on success or
  // failure. 0x80010102 masks to 0x00010000 and belongs; 0x80000046 masks to 0 and does not. A
  // positive value such as 0x00010005 belongs too.
  return (static_cast<std::uint32_t>(r) & 0x7FFF0000u) == 0x00010000u;
}

namespace results {
inline constexpr result_t kOk = 0;
inline constexpr result_t kFalse = 1;
// StaticFactory answers this for an interface id it does not serve, after setting the output
// pointer to null.
inline constexpr result_t kNoInterface = ResultCode(0x80000001);
inline constexpr result_t kUnexpected = ResultCode(0x80000040);
inline constexpr result_t kOutOfMemory = ResultCode(0x80000041);
inline constexpr result_t kNotSupported = ResultCode(0x80000042);
// GetFactoryOf also answers this when no class in its list has the requested class id.
inline constexpr result_t kNotImplemented = ResultCode(0x80000043);
inline constexpr result_t kBufferTooSmall = ResultCode(0x80000044);
inline constexpr result_t kAccessDenied = ResultCode(0x80000045);
inline constexpr result_t kInvalidArgument = ResultCode(0x80000046);
inline constexpr result_t kNotMatched = ResultCode(0x8000004a);
inline constexpr result_t kUnspecified = ResultCode(0x8000004b);
inline constexpr result_t kNotFound = ResultCode(0x8000004c);
// Negative in spite of its name, so Failed(kFound) is true. Code that expects this answer must
// compare with it before the general failure check.
inline constexpr result_t kFound = ResultCode(0x8000004d);
inline constexpr result_t kLocked = ResultCode(0x8000004f);
inline constexpr result_t kNotLocked = ResultCode(0x80000050);
inline constexpr result_t kCancelled = ResultCode(0x80000051);
inline constexpr result_t kMethodNotFound = ResultCode(0x80000057);
inline constexpr result_t kStackEmpty = ResultCode(0x80000058);
inline constexpr result_t kMediaError = ResultCode(0x80000059);
inline constexpr result_t kInvalidSignature = ResultCode(0x8000005a);
inline constexpr result_t kInvalidVersion = ResultCode(0x8000005b);
inline constexpr result_t kInvalidSize = ResultCode(0x8000005c);
inline constexpr result_t kInvalidType = ResultCode(0x8000005d);
inline constexpr result_t kInvalidIndex = ResultCode(0x8000005e);
inline constexpr result_t kOutOfSpace = ResultCode(0x80000062);
inline constexpr result_t kNotReady = ResultCode(0x80000063);
// This and kMoreThan carry an ordering, yet both count as failures by sign.
inline constexpr result_t kLessThan = ResultCode(0x80000064);
inline constexpr result_t kMoreThan = ResultCode(0x80000065);
inline constexpr result_t kProhibited = ResultCode(0x80000066);
inline constexpr result_t kAlreadyDone = ResultCode(0x80000067);
inline constexpr result_t kNeedReboot = ResultCode(0x80000068);
inline constexpr result_t kBasesCorrupted = ResultCode(0x80000069);
inline constexpr result_t kInvalidState = ResultCode(0x8000006a);
inline constexpr result_t kNotInitialized = ResultCode(0x8000006b);
inline constexpr result_t kInsufficientResources = ResultCode(0x8000006c);
// Answered at interface boundaries for exceptions (no text of their own).
inline constexpr result_t kUnknownException = ResultCode(0x80000072);
inline constexpr result_t kRequireViolation = ResultCode(0x80000073);
inline constexpr result_t kInvariantViolation = ResultCode(0x80000074);
inline constexpr result_t kEnsureViolation = ResultCode(0x80000075);
inline constexpr result_t kPropertyNotFound = ResultCode(0x80000180);
inline constexpr result_t kTimeout = ResultCode(0x80000221);

// From here on bit 16 is set, which is what IsPlatformResult tests, so ResultText looks in
// kPlatformTexts. A code added here gets its own text only through a row in that table.
inline constexpr result_t kPlatformUnspecified = ResultCode(0x80010100);
inline constexpr result_t kInvalidHandle = ResultCode(0x80010101);
inline constexpr result_t kFileNotFound = ResultCode(0x80010102);
inline constexpr result_t kPathNotFound = ResultCode(0x80010103);
inline constexpr result_t kSharingViolation = ResultCode(0x80010104);
inline constexpr result_t kAlreadyExists = ResultCode(0x80010105);
inline constexpr result_t kWaitAbandoned = ResultCode(0x80010106);
inline constexpr result_t kSymbolNotFound = ResultCode(0x80010107);
inline constexpr result_t kSxsIncorrect = ResultCode(0x80010108);
inline constexpr result_t kInvalidPathName = ResultCode(0x80010109);
inline constexpr result_t kAnonymousToken = ResultCode(0x80010110);
}  // namespace results

}  // namespace zun

// The full qualification lets the macros work inside any namespace, and passing the argument to a
// function evaluates it just once.
#define ZUN_SUCCEEDED(r) (::zun::Succeeded(r))
#define ZUN_FAILED(r) (::zun::Failed(r))
