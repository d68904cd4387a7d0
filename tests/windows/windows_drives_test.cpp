#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devices/windows/windows_drives.h"
#include "devices/windows/windows_file_system.h"
#include "devices/windows/work_folder.h"
#include "pc/cp437_wide.h"

namespace vrz {
namespace {

constexpr uint32_t Drives(std::initializer_list<char> letters) {
  uint32_t bits = 0;
  for (char letter : letters) bits |= 1u << (letter - 'A');
  return bits;
}

std::string Narrow(const std::u16string& text) { return Cp437FromUtf16(text); }

// The drive letters of a school PC: a letter Windows has keeps its meaning,
// C: is the current folder, a missing A: or B: is the first or second
// removable drive, else the current folder too.
TEST(WindowsDrivesTest, MapTheLettersAsASchoolPcHasThem) {
  const std::vector<std::string> oneStick{"E:\\"};
  const std::vector<std::string> twoSticks{"E:\\", "G:\\"};
  struct Case {
    const char* drivePath;
    uint32_t present;
    std::vector<std::string> removable;
    const char* windowsPath;
  };
  const Case cases[] = {
      {"A:ESSAI.RRR", Drives({'C'}), oneStick, "E:\\ESSAI.RRR"},
      {"a:essai.rrr", Drives({'C'}), oneStick, "E:\\essai.rrr"},
      {"B:ESSAI.RRR", Drives({'C'}), oneStick, "ESSAI.RRR"},
      {"B:ESSAI.RRR", Drives({'C'}), twoSticks, "G:\\ESSAI.RRR"},
      {"A:ESSAI.RRR", Drives({'C'}), {}, "ESSAI.RRR"},
      // A subst A: or a real floppy drive is Windows's A:.
      {"A:ESSAI.RRR", Drives({'A', 'C'}), oneStick, "A:ESSAI.RRR"},
      {"B:ESSAI.RRR", Drives({'A', 'C'}), twoSticks, "G:\\ESSAI.RRR"},
      // C: is the current folder, wherever it is.
      {"C:ESSAI.RRR", Drives({'C'}), oneStick, "ESSAI.RRR"},
      {"c:ESSAI.RRR", Drives({'C', 'H'}), {}, "ESSAI.RRR"},
      // A letter Windows has: the file in its current folder; one it has
      // not: left to Windows, which answers "path not found".
      {"E:ESSAI.RRR", Drives({'C', 'E'}), oneStick, "E:ESSAI.RRR"},
      {"H:ESSAI.RRR", Drives({'C', 'H'}), {}, "H:ESSAI.RRR"},
      {"Q:ESSAI.RRR", Drives({'C'}), oneStick, "Q:ESSAI.RRR"},
      // CP437 names become their Unicode characters.
      {"A:\x82t\x82.RRR", Drives({'C'}), oneStick, "E:\\\x82t\x82.RRR"},
  };
  for (const Case& c : cases) {
    const std::u16string path = WindowsPathFor(c.drivePath, c.present, c.removable);
    EXPECT_EQ(Narrow(path), c.windowsPath) << c.drivePath;
  }
  // "été" reaches Windows as U+00E9, not as CP437's byte.
  EXPECT_EQ(WindowsPathFor("C:\x82t\x82", Drives({'C'}), {}), u"\u00e9t\u00e9");
}

// Through the file system: C: is the current folder even on another drive
// (Documents redirected to H:), and the end notes' path names it.
TEST(WindowsDrivesTest, CIsTheCurrentFolderOnAnyDrive) {
  if (::GetDriveTypeW(L"Z:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no drive Z: here (Wine has one)";
  const std::filesystem::path folder =
      std::filesystem::path(L"Z:\\tmp") / ("vrz-c-" + std::to_string(::GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  WindowsFileSystem files;
  const int fd = files.Create("C:ESSAI.RRR");
  EXPECT_GE(fd, 0);
  if (fd >= 0) {
    EXPECT_EQ(files.Close(fd), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "ESSAI.RRR"));
  EXPECT_EQ(std::filesystem::path(files.HostPath("C:ESSAI.RRR")), folder / "ESSAI.RRR");
  std::filesystem::current_path(previous);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The removable drives of this Windows: each a root, by letter, only ones
// Windows calls removable.
TEST(WindowsDrivesTest, ListsOnlyRemovableRoots) {
  for (const std::string& root : RemovableDrivesWithMedium()) {
    ASSERT_EQ(root.size(), 3u) << root;
    EXPECT_EQ(root.substr(1), ":\\");
    const std::wstring wide(root.begin(), root.end());
    EXPECT_EQ(::GetDriveTypeW(wide.c_str()), static_cast<UINT>(DRIVE_REMOVABLE)) << root;
  }
}

// A Windows of folders and answers written in the test; it records what
// the program made and where it went.
class FakeWorkFolderCalls final : public WorkFolderCalls {
 public:
  std::u16string current = u"C:\\Users\\eleve\\AppData\\Local\\Programs\\VRZ";
  std::u16string program = u"C:\\Users\\eleve\\AppData\\Local\\Programs\\VRZ";
  std::u16string documents = u"C:\\Users\\eleve\\Documents";
  uint32_t documentsError = 0;
  std::u16string profile = u"C:\\Users\\eleve";
  uint32_t profileError = 0;
  std::map<std::u16string, uint32_t> makeErrors;  // folder -> error
  std::vector<std::u16string> made;
  std::vector<std::u16string> entered;

  std::u16string CurrentFolder() override { return current; }
  std::u16string ProgramFolder() override { return program; }
  std::u16string WindowsFolder() override { return u"C:\\windows"; }
  std::u16string SystemFolder() override { return u"C:\\windows\\system32"; }
  uint32_t Documents(std::u16string& folder) override {
    if (documentsError == 0) folder = documents;
    return documentsError;
  }
  uint32_t Profile(std::u16string& folder) override {
    if (profileError == 0) folder = profile;
    return profileError;
  }
  uint32_t MakeFolder(const std::u16string& folder) override {
    const auto error = makeErrors.find(folder);
    if (error != makeErrors.end()) return error->second;
    made.push_back(folder);
    return 0;
  }
  uint32_t EnterFolder(const std::u16string& folder) override {
    entered.push_back(folder);
    current = folder;
    return 0;
  }
};

// Started in its own folder (the Start menu) or Windows's, the program
// works in Documents\VRZ, made if need be, and says nothing.
TEST(WorkFolderTest, GoesToDocumentsVrzFromTheProgramsOwnFolders) {
  for (const std::u16string& start :
       {std::u16string(u"C:\\Users\\eleve\\AppData\\Local\\Programs\\VRZ"),
        std::u16string(u"c:\\users\\ELEVE\\appdata\\local\\programs\\vrz\\"),
        std::u16string(u"C:\\windows\\system32"), std::u16string(u"C:\\Windows")}) {
    FakeWorkFolderCalls calls;
    calls.current = start;
    const WorkFolderChoice choice = EnterWorkFolder(calls);
    EXPECT_TRUE(choice.moved) << Narrow(start);
    EXPECT_EQ(Narrow(choice.folder), "C:\\Users\\eleve\\Documents\\VRZ");
    EXPECT_EQ(calls.entered, std::vector<std::u16string>{u"C:\\Users\\eleve\\Documents\\VRZ"});
    EXPECT_EQ(choice.notice, "");
  }
  // Documents at a drive's root (H:\) is found, not made again.
  FakeWorkFolderCalls calls;
  calls.documents = u"H:\\";
  EXPECT_EQ(Narrow(EnterWorkFolder(calls).folder), "H:\\VRZ");
}

// Started anywhere else (a console in the user's folder, a test), the
// program stays where it is: its current folder is the user's choice.
TEST(WorkFolderTest, StaysInAFolderTheUserChose) {
  for (const char16_t* start : {u"D:\\titrages", u"C:\\Users\\eleve\\Documents",
                                u"C:\\Users\\eleve\\AppData\\Local\\Programs"}) {
    FakeWorkFolderCalls calls;
    calls.current = start;
    const WorkFolderChoice choice = EnterWorkFolder(calls);
    EXPECT_FALSE(choice.moved) << Narrow(start);
    EXPECT_TRUE(calls.made.empty());
    EXPECT_TRUE(calls.entered.empty());
    EXPECT_EQ(choice.notice, "");
  }
}

// Documents that cannot be had or written: once, then the user's own
// folder's VRZ, said in French; with neither, the program stays and says
// where the files of C: will go. Never a second try.
TEST(WorkFolderTest, FallsBackOnceAndSaysWhy) {
  struct Case {
    const char* what;
    uint32_t documentsError;
    std::u16string failingFolder;
    uint32_t makeError;
    uint32_t profileError;
    const char* folder;
    const char* notice;
  };
  const std::u16string offline = u"\\\\serveur\\eleves\\eleve\\Documents";
  const Case cases[] = {
      {"an offline share", 0, offline, ERROR_BAD_NETPATH, 0, "C:\\Users\\eleve\\VRZ",
       "VRZ : le dossier Documents (\\\\serveur\\eleves\\eleve\\Documents) n'est pas "
       "accessible : le r\x82seau ne r\x82pond pas.\nLes fichiers du lecteur C: seront "
       "enregistr\x82s dans C:\\Users\\eleve\\VRZ.\n"},
      {"no Documents known", ERROR_FILE_NOT_FOUND, u"", 0, 0, "C:\\Users\\eleve\\VRZ",
       "VRZ : le dossier Documents n'est pas accessible : le dossier n'existe pas.\n"
       "Les fichiers du lecteur C: seront enregistr\x82s dans C:\\Users\\eleve\\VRZ.\n"},
      {"a VRZ that cannot be made", 0, offline + u"\\VRZ", ERROR_ACCESS_DENIED, 0,
       "C:\\Users\\eleve\\VRZ",
       "VRZ : le dossier Documents (\\\\serveur\\eleves\\eleve\\Documents) n'est pas "
       "accessible : l'acc\x8As est refus\x82.\nLes fichiers du lecteur C: seront "
       "enregistr\x82s dans C:\\Users\\eleve\\VRZ.\n"},
      {"nothing at all", 0, offline, ERROR_BAD_NETPATH, ERROR_FILE_NOT_FOUND,
       "C:\\Users\\eleve\\AppData\\Local\\Programs\\VRZ",
       "VRZ : le dossier Documents (\\\\serveur\\eleves\\eleve\\Documents) n'est pas "
       "accessible : le r\x82seau ne r\x82pond pas.\nLes fichiers du lecteur C: iront dans "
       "C:\\Users\\eleve\\AppData\\Local\\Programs\\VRZ ; s'il est prot\x82g\x82, enregistrez "
       "sur une cl\x82 USB (lecteur A:).\n"},
  };
  for (const Case& c : cases) {
    FakeWorkFolderCalls calls;
    calls.documents = offline;
    calls.documentsError = c.documentsError;
    if (!c.failingFolder.empty()) calls.makeErrors[c.failingFolder] = c.makeError;
    calls.profileError = c.profileError;
    const WorkFolderChoice choice = EnterWorkFolder(calls);
    EXPECT_EQ(Narrow(choice.folder), c.folder) << c.what;
    EXPECT_EQ(choice.notice, c.notice) << c.what;
    EXPECT_EQ(choice.moved, c.profileError == 0) << c.what;
    EXPECT_LE(calls.entered.size(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace vrz
