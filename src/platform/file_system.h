#pragma once

namespace vrz {

// The system calls the file layer makes, behind a seam so that tests can
// make them fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
};

}  // namespace vrz
