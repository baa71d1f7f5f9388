#include "zun/rtl/exception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <new>
#include <string>

#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/testing/test_services.h"

namespace zun {
namespace {

std::u16string Describe(const Exception& e) {
  wstring_t out;
  return std::u16string(e.GetDescription(out).view());
}

TEST(Exception, Descriptions) {
  EXPECT_EQ(Describe(RuntimeError("f", 1, u"plain")), u"plain");
  EXPECT_EQ(Describe(SystemException("f", 1, results::kFileNotFound, u"open")),
            u"open: 0x80010102 (File not found)");
  EXPECT_EQ(Describe(ResultCodeException("f", 1, results::kInvalidArgument)),
            u"0x80000046 (Invalid argument)");
  EXPECT_EQ(Describe(CheckResultFailedException("f", 1, 5)), u"0x00000005 (Unknown result code)");
}

TEST(Exception, WhatNamesTheClass) {
  EXPECT_STREQ(RuntimeError("f", 1).what(), "RuntimeError");
  EXPECT_STREQ(ResultCodeException("f", 1, 0).what(), "ResultCodeException");
  EXPECT_STREQ(InvalidArgumentException("f", 1, 0).what(), "InvalidArgumentException");
  EXPECT_STREQ(GetInterfaceException("f", 1, 0).what(), "GetInterfaceException");
  EXPECT_STREQ(BadQueryInterfaceException("f", 1).what(), "BadQueryInterfaceException");
}

TEST(Exception, DisplayTextWithCauses) {
  std::setlocale(LC_ALL, "C.UTF-8");
  RuntimeError outer("include/zun/rtl/objbase", 132, u"outer");
  outer.SetNested(GetInterfaceException("src/a", 7, results::kNotFound, u"inner"));
  EXPECT_EQ(std::string(DisplayTextWithCauses(outer).view()),
            "RuntimeError - outer. At include/zun/rtl/objbase(132) ;"
            "GetInterfaceException - inner: 0x8000004c (Not found). At src/a(7) ");
}

TEST(Exception, UnconvertibleDisplayTextIsReplacedAndTheChainGoesOn) {
  std::setlocale(LC_ALL, "C.UTF-8");
  const char16_t lone_surrogate[] = {u'x', 0xD800, 0};
  RuntimeError outer("f", 1, lone_surrogate);
  outer.SetNested(RuntimeError("g", 2, u"cause"));
  EXPECT_EQ(std::string(DisplayTextWithCauses(outer).view()),
            "<Exception display text conversion error>;RuntimeError - cause. At g(2) ");
}

TEST(Exception, CopiesCloneTheNestedCause) {
  auto original = std::make_unique<RuntimeError>("f", 1, u"top");
  original->SetNested(SystemException("g", 2, results::kAccessDenied, u"cause"));
  RuntimeError copy(*original);
  ASSERT_NE(copy.nested(), nullptr);
  EXPECT_NE(copy.nested(), original->nested());
  original.reset();
  EXPECT_EQ(Describe(*copy.nested()), u"cause: 0x80000045 (Access denied)");
}

TEST(Exception, RethrowKeepsTheMostDerivedClass) {
  std::unique_ptr<Exception> kept(
      InvalidArgumentException("f", 3, results::kInvalidArgument).Clone());
  try {
    kept->Rethrow();
    FAIL();
  } catch (const InvalidArgumentException& e) {
    EXPECT_EQ(e.result(), results::kInvalidArgument);
    EXPECT_EQ(e.line(), 3);
  }
}

int g_checks = 0;
void CountCheck(const char*, int) { ++g_checks; }

template <class E>
result_t Convert(const E& e, ITracer* tracer = nullptr) {
  try {
    throw e;
  } catch (...) {
    return ResultFromCaughtException(tracer, "prefix: ");
  }
}

TEST(ExceptionBoundary, ConvertsEveryKind) {
  EXPECT_EQ(Convert(contract::RequireViolation("r")), results::kRequireViolation);
  EXPECT_EQ(Convert(contract::InvariantViolation("i")), results::kInvariantViolation);
  EXPECT_EQ(Convert(contract::EnsureViolation("e")), results::kEnsureViolation);
  EXPECT_EQ(Convert(SystemException("f", 1, results::kFileNotFound)), results::kFileNotFound);
  EXPECT_EQ(Convert(RuntimeError("f", 1)), results::kUnknownException);
  EXPECT_EQ(Convert(std::bad_alloc()), results::kOutOfMemory);
  EXPECT_EQ(Convert(BadAllocation()), results::kOutOfMemory);
  EXPECT_EQ(Convert(std::runtime_error("x")), results::kUnknownException);
  EXPECT_EQ(Convert(42), results::kUnknownException);
}

TEST(ExceptionBoundary, ZeroResultBecomesUnexpectedAndIsReportedOnce) {
  auto previous = platform::SetInternalCheckHook(&CountCheck);
  g_checks = 0;
  EXPECT_EQ(Convert(ResultCodeException("f", 1, 0)), results::kUnexpected);
  EXPECT_EQ(Convert(ResultCodeException("f", 1, 0)), results::kUnexpected);
  EXPECT_EQ(g_checks, 1);
  platform::SetInternalCheckHook(previous);
}

TEST(ExceptionBoundary, TracesAtLevel300AfterThePrefix) {
  std::setlocale(LC_ALL, "C.UTF-8");
  testing::TestTracer tracer;
  Convert(SystemException("src/x", 9, results::kFileNotFound, u"open"), &tracer);
  Convert(BadAllocation(), &tracer);
  Convert(std::runtime_error("boom"), &tracer);
  const auto lines = tracer.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, 300u);
  EXPECT_EQ(lines[0].text,
            "prefix: SystemException - open: 0x80010102 (File not found). At src/x(9) ");
  EXPECT_EQ(lines[1].text, "prefix: bad allocation");
  EXPECT_EQ(lines[2].text, "prefix: boom");
}

TEST(ExceptionBoundary, CurrentExceptionUsesTheLocatorsTracer) {
  testing::TestLocator locator;
  try {
    throw std::runtime_error("lost");
  } catch (...) {
    EXPECT_EQ(ResultFromCurrentException(&locator, "ctx "), results::kUnknownException);
  }
  EXPECT_EQ(locator.tracer.last(), "ctx lost");
  locator.serve_tracer = false;
  try {
    throw std::bad_alloc();
  } catch (...) {
    EXPECT_EQ(ResultFromCurrentException(&locator, "ctx "), results::kOutOfMemory);
  }
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun
