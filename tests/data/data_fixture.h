#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace vrz::testing {

// A fresh directory for one test, made a drive of the program (OnDrive gives
// "X:name" for a file in it) and removed afterwards. On Linux it is drive T
// (VRZ_DRIVE_T); on Windows, where "X:name" is the file in the current folder
// of drive X, it becomes the current folder and its own drive is the one.
class DriveDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do {
      directory_ = std::filesystem::temp_directory_path() /
                   ("vrz-data-" + std::to_string(random()) + std::to_string(random()));
    } while (!std::filesystem::create_directory(directory_));
#ifdef _WIN32
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
    directory_ = std::filesystem::current_path();  // as the system spells it
    drive_ = directory_.root_name().string();
#else
    setenv("VRZ_DRIVE_T", directory_.c_str(), 1);
    drive_ = "T:";
#endif
  }
  void TearDown() override {
#ifdef _WIN32
    std::filesystem::current_path(previous_);
#else
    unsetenv("VRZ_DRIVE_T");
#endif
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // The program's name of a file in the directory ("T:ESSAI.RRR").
  std::string OnDrive(const std::string& name) const { return drive_ + name; }

  std::filesystem::path PathOf(const std::string& name) const { return directory_ / name; }

  std::string Contents(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void Put(const std::string& name, const std::string& contents) const {
    std::ofstream(PathOf(name), std::ios::binary) << contents;
  }

  std::filesystem::path directory_;
  std::string drive_;
  std::filesystem::path previous_;
};

}  // namespace vrz::testing
