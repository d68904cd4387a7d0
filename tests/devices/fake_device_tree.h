#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/serial_adapters.h"
#include "devices/temp_directory.h"
#include "support/pty_pair.h"

namespace vrz::testing {

namespace fs = std::filesystem;

// One entry of a fake device tree, by its path under the root:
// "pty" a link to a real pseudo-terminal, "file" a regular file, "dir" a
// folder, "->target" a link to `target` (dangling or not, as written; another
// pseudo-terminal's path for an adapter of its own).
struct TreeEntry {
  const char* path;
  const char* kind;
};

// A device tree under a temporary root, its adapters all links to one
// pseudo-terminal (a character device like a real ttyUSB).
class FakeDeviceTree {
 public:
  explicit FakeDeviceTree(std::initializer_list<TreeEntry> entries) {
    for (const TreeEntry& entry : entries) Add(entry.path, entry.kind);
  }
  void Add(const fs::path& relative, const std::string& kind) {
    const fs::path path = root() / relative;
    fs::create_directories(path.parent_path());
    if (kind == "pty") {
      fs::create_symlink(pty.path(), path);
    } else if (kind == "file") {
      std::ofstream(path) << "not a device\n";
    } else if (kind == "dir") {
      fs::create_directory(path);
    } else {
      ASSERT_EQ(kind.substr(0, 2), "->") << kind;
      fs::create_symlink(kind.substr(2), path);
    }
  }
  const fs::path& root() const { return directory.path(); }
  // The adapters found, as paths under the root.
  std::vector<std::string> Found() const { return Relative(UsbSerialAdapters(root())); }
  std::vector<std::string> Relative(const std::vector<std::string>& paths) const {
    std::vector<std::string> relative;
    for (const std::string& path : paths) {
      relative.push_back(fs::path(path).lexically_relative(root()));
    }
    return relative;
  }

  PtyPair pty;
  TempDirectory directory{"vrz-adapters"};
};

}  // namespace vrz::testing
