#include "main/credit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sequence/program.h"

namespace vrz {

std::string CreditLineFromFile(const std::filesystem::path& path) {
  // Never blocks: a pipe or a device put in the file's place is refused
  // below, after an open that does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::string(kDefaultCreditLine);
  std::string bytes;
  struct stat status {};
  bool whole = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
               status.st_size <= static_cast<off_t>(kCreditFileLimit);
  if (whole) {
    // One byte more than the limit: a file that grew since is refused too.
    bytes.resize(kCreditFileLimit + 1);
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t part = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (part < 0 && errno == EINTR) continue;
      if (part < 0) whole = false;
      if (part <= 0) break;
      got += static_cast<size_t>(part);
    }
    bytes.resize(got);
    whole = whole && got <= kCreditFileLimit;
  }
  ::close(fd);
  return whole ? CreditLineFromText(bytes) : std::string(kDefaultCreditLine);
}

std::filesystem::path CreditFilePath() { return "/etc/vrz/credit"; }

}  // namespace vrz
