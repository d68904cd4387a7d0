/*
 * Writes screens to PNG files, reads them back with libpng and compares the pixels with what the
 * renderer gives or with known colours. Each test works in a temporary directory that the fixture
 * creates before it and removes afterwards. Failures to write are expected as a false result, not
 * an exception.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/render.h"
#include "support/snapshot.h"

// The PNG snapshots the tests write of the screens (libpng, which only the
// Linux build has) show the rendered pixels.

namespace vrz {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kYellow = 0xFFFF55;

// A PNG file read back as 0x00RRGGBB pixels.
struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Uses libpng's simplified API in its required order: begin reads the header, the caller picks a
// format, finish decodes. On failure it returns false with `out` unchanged, since the fields are
// filled only after decoding succeeds.
bool ReadPng(const std::string& path, PngImage& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Has to precede PNG_IMAGE_SIZE, which works out the buffer size from the format: three bytes a
  // pixel here.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    // Packs three bytes into one number: FF, FF, 55 becomes 0xFFFF55.
    out.pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return true;
}

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time in separate directories.
    directory = std::filesystem::temp_directory_path() /
                ("vrz_snapshot_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }
  std::filesystem::path directory;
};

TEST_F(SnapshotTest, FramebufferPngReadsBackPixelForPixel) {
  Framebuffer framebuffer;
  for (int x = 0; x < 640; ++x) framebuffer.At(x, 280) = 15;
  framebuffer.At(270, 140) = 14;
  framebuffer.At(0, 479) = 12;
  const std::string path = directory / "graph.png";
  ASSERT_TRUE(WriteFramebufferPng(framebuffer, path));
  PngImage image;
  ASSERT_TRUE(ReadPng(path, image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(image.pixels, RenderFramebuffer(framebuffer));
  EXPECT_EQ(image.pixels[140 * 640 + 270], kYellow);
  // The first pixel of the bottom row, set to colour 12 above.
  EXPECT_EQ(image.pixels[479 * 640], 0xFF5555u);
}

TEST_F(SnapshotTest, TextScreenPngShowsTheCellsWithBlinkingOnesVisible) {
  TextScreen screen;
  screen.At(3, 2) = {0xDB, MakeAttribute(14, 1, true)};
  const std::string path = directory / "text.png";
  ASSERT_TRUE(WriteTextScreenPng(screen, path));
  PngImage image;
  ASSERT_TRUE(ReadPng(path, image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 400);
  // Column 3, row 2 starts at x = 16, y = 16, so this samples the point (3, 5) inside the solid
  // block.
  EXPECT_EQ(image.pixels[(16 + 5) * 640 + 16 + 3], kYellow);
  EXPECT_EQ(image.pixels[0], kBlack);
}

TEST_F(SnapshotTest, UnwritablePathIsReportedNotThrown) {
  Framebuffer framebuffer;
  // The parent directory does not exist, so the file cannot be created.
  EXPECT_FALSE(WriteFramebufferPng(framebuffer, directory / "no such dir" / "graph.png"));
  EXPECT_FALSE(WriteTextScreenPng(TextScreen{}, directory));  // a directory
}

}  // namespace
}  // namespace vrz
