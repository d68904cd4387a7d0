#include "devices/posix_failures.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vrz {
namespace {

// The one table of the POSIX errors: each errno is what went wrong.
TEST(PosixFailuresTest, EachErrnoIsClassifiedOnce) {
  struct Case {
    int error;
    HostFailure failure;
  };
  const Case cases[] = {
      {ENOENT, HostFailure::kNotFound},
      {ENOTDIR, HostFailure::kNotADirectory},
      {EISDIR, HostFailure::kIsADirectory},
      {ENAMETOOLONG, HostFailure::kNameTooLong},
      {ELOOP, HostFailure::kLinkLoop},
      {EMFILE, HostFailure::kTooManyOpenFiles},
      {ENFILE, HostFailure::kTooManyOpenFiles},
      {EACCES, HostFailure::kAccessDenied},
      {EPERM, HostFailure::kAccessDenied},
      {ETXTBSY, HostFailure::kAccessDenied},
      {EBUSY, HostFailure::kBusy},
      {EWOULDBLOCK, HostFailure::kBusy},  // flock: another program holds the lock
      {ENOMEM, HostFailure::kNoMemory},
      {ENOSPC, HostFailure::kNoSpace},
      {EDQUOT, HostFailure::kQuotaExceeded},
      {EFBIG, HostFailure::kFileTooLarge},
      {EROFS, HostFailure::kReadOnly},
      {ENOMEDIUM, HostFailure::kNoDevice},
      {ESTALE, HostFailure::kNoDevice},
      {ENXIO, HostFailure::kNoDevice},
      {ENODEV, HostFailure::kNoDevice},
      {ENETUNREACH, HostFailure::kNetworkDown},
      {EHOSTDOWN, HostFailure::kNetworkDown},
      {EIO, HostFailure::kIoError},
      {EEXIST, HostFailure::kExists},
      {EBADF, HostFailure::kBadDescriptor},
      {ENOTTY, HostFailure::kUnsupported},
      {EINVAL, HostFailure::kUnsupported},
      {EINTR, HostFailure::kInterrupted},
      {EPROTO, HostFailure::kOther},
      {EPIPE, HostFailure::kOther},
      {0, HostFailure::kOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostFailureForErrno(c.error), c.failure) << c.error;
    // As the seams hand it back: the kind, and the errno for the words.
    EXPECT_EQ(FailureOf(PosixFailure(c.error)), c.failure) << c.error;
    EXPECT_EQ(SystemCodeOf(PosixFailure(c.error)), c.error);
  }
}

// The retry of the errno calls: made again while interrupted, and only then.
TEST(PosixFailuresTest, RetryOnEintrMakesTheCallAgainOnlyWhenInterrupted) {
  for (const int interruptions : {0, 1, 3}) {
    int calls = 0;
    const long result = RetryOnEintr([&]() -> long {
      errno = ++calls <= interruptions ? EINTR : 0;
      return errno == EINTR ? -1 : 5;
    });
    EXPECT_EQ(result, 5);
    EXPECT_EQ(calls, interruptions + 1);
  }
  int calls = 0;
  const long result = RetryOnEintr([&]() -> long {
    ++calls;
    errno = EAGAIN;
    return -1;
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vrz
