#pragma once

#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vrz::testing {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Real tmpfs mounts, undone (lazily, in case something still looks inside)
// when the test ends.
class TmpfsMounts {
 public:
  ~TmpfsMounts() {
    for (auto point = points_.rbegin(); point != points_.rend(); ++point) {
      ::umount2(point->c_str(), MNT_DETACH);
    }
  }
  // 0, or the errno of the refused mount.
  int Mount(const std::filesystem::path& point) {
    std::filesystem::create_directories(point);
    if (::mount("vrz-test", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
      return errno;
    }
    points_.push_back(point.string());
    return 0;
  }

 private:
  std::vector<std::string> points_;
};

}  // namespace vrz::testing
