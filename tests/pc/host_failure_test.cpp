#include "pc/host_failure.h"

#include <gtest/gtest.h>

#include <set>

#include "pc/file_system.h"

namespace vrz {
namespace {

// A failure goes through a seam's int result and comes out as it went in:
// the kind and the system's number, errno values and Windows codes alike,
// and never as a count or a descriptor.
TEST(HostFailureTest, TheSeamResultKeepsTheKindAndTheSystemsNumber) {
  for (const HostFailure failure : kEveryHostFailure) {
    for (const int code : {0, 1, 28, 4095, 1167, 15999, 0xFFFF}) {
      const int result = FailedWith(failure, code);
      EXPECT_LT(result, 0);
      EXPECT_EQ(FailureOf(result), failure) << code;
      EXPECT_EQ(SystemCodeOf(result), code);
      EXPECT_EQ(FailureOf(static_cast<long>(result)), failure);
    }
  }
  for (const long success : {0L, 1L, 4096L}) {
    EXPECT_EQ(FailureOf(success), HostFailure::kNone);
    EXPECT_EQ(SystemCodeOf(success), 0);
  }
}

TEST(HostFailureTest, EveryKindIsListedOnce) {
  std::set<HostFailure> kinds(std::begin(kEveryHostFailure), std::end(kEveryHostFailure));
  EXPECT_EQ(kinds.size(), std::size(kEveryHostFailure));
  EXPECT_EQ(kinds.count(HostFailure::kNone), 0u);
  EXPECT_EQ(kinds.size(), static_cast<size_t>(HostFailure::kOther));  // 1 to kOther
}

// An interrupted call is made again until it is not interrupted; what it
// then gives is what an uninterrupted call gives. Another failure comes
// back at once.
TEST(HostFailureTest, RetryOnInterruptMakesTheCallAgainOnlyWhenInterrupted) {
  struct Case {
    int interruptions;
    long outcome;
  };
  const Case cases[] = {
      {0, 7},
      {1, 7},
      {3, 7},
      {0, 0},
      {2, 0},
      {0, FailedWith(HostFailure::kNoSpace, 28)},
      {1, FailedWith(HostFailure::kNoSpace, 28)},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const long result = RetryOnInterrupt([&]() -> long {
      return ++calls <= c.interruptions ? FailedWith(HostFailure::kInterrupted, 4) : c.outcome;
    });
    EXPECT_EQ(result, c.outcome) << c.interruptions;
    EXPECT_EQ(calls, c.interruptions + 1);
  }
}

// The file layer's failure codes, DOS's numbers, from what went wrong.
TEST(HostFailureTest, EachKindGivesTheFailureCodeDosGave) {
  struct Case {
    HostFailure failure;
    int code;
  };
  const Case cases[] = {
      {HostFailure::kNotFound, kPathNotFound},
      {HostFailure::kBadName, kPathNotFound},
      {HostFailure::kNotADirectory, kPathNotFound},
      {HostFailure::kNameTooLong, kPathNotFound},
      {HostFailure::kLinkLoop, kPathNotFound},
      {HostFailure::kTooManyOpenFiles, kTooManyOpenFiles},
      {HostFailure::kAccessDenied, kAccessDenied},
      {HostFailure::kIsADirectory, kAccessDenied},
      {HostFailure::kBusy, kAccessDenied},
      {HostFailure::kNoMemory, kNotEnoughMemory},
      {HostFailure::kNoSpace, kDiskWriteError},
      {HostFailure::kQuotaExceeded, kDiskWriteError},
      {HostFailure::kFileTooLarge, kDiskWriteError},
      {HostFailure::kReadOnly, kWriteProtected},
      {HostFailure::kNoDevice, kDriveNotReady},
      {HostFailure::kDeviceFailed, kGeneralFailure},
      {HostFailure::kNetworkDown, kGeneralFailure},
      {HostFailure::kIoError, kGeneralFailure},
      {HostFailure::kExists, kGeneralFailure},
      {HostFailure::kBadDescriptor, kGeneralFailure},
      {HostFailure::kUnsupported, kGeneralFailure},
      {HostFailure::kInterrupted, kGeneralFailure},
      {HostFailure::kOther, kGeneralFailure},
  };
  ASSERT_EQ(std::size(cases), std::size(kEveryHostFailure));
  for (const Case& c : cases) {
    EXPECT_EQ(FailureCodeFor(c.failure), c.code) << static_cast<int>(c.failure);
  }
}

}  // namespace
}  // namespace vrz
