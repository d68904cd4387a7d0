// A saved spreadsheet file opened in LibreOffice Calc, in a French locale,
// with the import settings that LISEZMOI tells teachers to give: every value
// must come in as the number the file holds and the comment with its
// accents. The settings are read from LISEZMOI itself, so the help cannot
// go stale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "data/export_files.h"
#include "support/environment_drives.h"

extern char** environ;

namespace vrz {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The import settings of the command line LISEZMOI gives, split at commas.
std::vector<std::string> LisezmoiImportOptions(const std::string& lisezmoi) {
  const std::string start = "--infilter=\"Text - txt - csv (StarCalc):";
  const size_t at = lisezmoi.find(start);
  if (at == std::string::npos) return {};
  const size_t from = at + start.size();
  const size_t end = lisezmoi.find('"', from);
  if (end == std::string::npos) return {};
  std::vector<std::string> options;
  std::stringstream fields(lisezmoi.substr(from, end - from));
  for (std::string field; std::getline(fields, field, ',');) options.push_back(field);
  return options;
}

std::string Joined(const std::vector<std::string>& options) {
  std::string joined;
  for (const std::string& option : options) joined += (joined.empty() ? "" : ",") + option;
  return joined;
}

// The program found along PATH, or "" when there is none.
std::string FoundOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The program with its arguments and environment; its output in `log`.
int RunCommand(const std::vector<std::string>& command, std::vector<std::string> environment,
               const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  int status = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) == 0) {
    ::waitpid(pid, &status, 0);
    status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

// One filled cell of the sheet: its type ("float", "string") and what it
// holds (the number for a float, the text for a string).
struct Cell {
  std::string type;
  std::string value;
  bool operator==(const Cell&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Cell& cell) {
    return out << cell.type << " \"" << cell.value << "\"";
  }
};
using Rows = std::vector<std::vector<Cell>>;

// The filled cells of a flat OpenDocument spreadsheet, row by row.
Rows SheetCells(const std::string& fods) {
  Rows rows;
  const std::regex row("<table:table-row[^>]*>([\\s\\S]*?)</table:table-row>");
  const std::regex cell("<table:table-cell([^>]*?)(/>|>([\\s\\S]*?)</table:table-cell>)");
  const std::regex type("office:value-type=\"([a-z]+)\"");
  const std::regex number("office:value=\"([^\"]*)\"");
  const std::regex text("<text:p>([^<]*)</text:p>");
  for (std::sregex_iterator r(fods.begin(), fods.end(), row), end; r != end; ++r) {
    std::vector<Cell> cells;
    const std::string inside = (*r)[1];
    for (std::sregex_iterator c(inside.begin(), inside.end(), cell); c != end; ++c) {
      const std::string attributes = (*c)[1];
      const std::string content = (*c)[3];
      std::smatch found;
      if (!std::regex_search(attributes, found, type)) continue;  // empty
      Cell filled{found[1], ""};
      if (filled.type == "float" && std::regex_search(attributes, found, number)) {
        filled.value = found[1];
      } else if (std::regex_search(content, found, text)) {
        filled.value = found[1];
      }
      cells.push_back(filled);
    }
    if (!cells.empty()) rows.push_back(cells);
  }
  return rows;
}

double Number(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  double value = NAN;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

class SpreadsheetImportTest : public testing::DriveDirectory {
 protected:
  void SetUp() override {
    DriveDirectory::SetUp();
    soffice_ = FoundOnPath("soffice");
    if (soffice_.empty())
      GTEST_SKIP() << "no LibreOffice (soffice): scripts/install-deps installs it";
    MakeLocale("fr_FR");
    lisezmoi_ = ReadWhole(std::string(VRZ_SOURCE_DIR) + "/LISEZMOI");
  }

  // The locale `name`.UTF-8, made here for LibreOffice and vrz-courbe
  // alone when the system has not generated it.
  void MakeLocale(const std::string& name) {
    locale_t installed = ::newlocale(LC_ALL_MASK, (name + ".UTF-8").c_str(), nullptr);
    if (installed != nullptr) {
      ::freelocale(installed);
      return;
    }
    const fs::path locales = directory_ / "locales";
    fs::create_directories(locales);
    const std::string localedef = FoundOnPath("localedef");
    ASSERT_FALSE(localedef.empty());
    ASSERT_EQ(
        RunCommand({localedef, "-i", name, "-f", "UTF-8", (locales / (name + ".UTF-8")).string()},
                   {"PATH=/usr/bin:/bin"}, directory_ / "localedef.log"),
        0)
        << ReadWhole(directory_ / "localedef.log");
    localePath_ = locales.string();
  }

  // A titration saved by the program's own writer, as ESSAI.XLS.
  void SaveSpreadsheet(const std::string& comment, const std::vector<Measurement>& points) {
    MeasurementTable table;
    for (size_t i = 0; i < points.size(); ++i) table[static_cast<int>(i) + 1] = points[i];
    testing::EnvironmentFileSystem files;
    OutputTextFile file(files);
    file.Create("T:ESSAI.XLS");
    WriteSpreadsheetFile(file, comment, table, static_cast<int16_t>(points.size()));
    ASSERT_EQ(file.TakeIoFailure(), 0);
  }

  // ESSAI.XLS opened by Calc in French with these import settings, as the
  // sheet's cells; a fresh profile of its own, so no home state counts.
  Rows Imported(const std::vector<std::string>& options, const std::string& name = "ESSAI.XLS",
                const std::string& locale = "fr_FR.UTF-8") {
    const fs::path out = directory_ / "out";
    fs::create_directories(out);
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LANG=" + locale,
                                            "HOME=" + directory_.string(), "SAL_USE_VCLPLUGIN=svp"};
    if (!localePath_.empty()) environment.push_back("LOCPATH=" + localePath_);
    const int status = RunCommand(
        {soffice_, "-env:UserInstallation=file://" + (directory_ / "profile").string(),
         "--headless", "--norestore", "--infilter=Text - txt - csv (StarCalc):" + Joined(options),
         "--convert-to", "fods", "--outdir", out.string(), PathOf(name).string()},
        environment, directory_ / "soffice.log");
    EXPECT_EQ(status, 0) << ReadWhole(directory_ / "soffice.log");
    const std::string fods = ReadWhole(out / (fs::path(name).stem().string() + ".fods"));
    EXPECT_FALSE(fods.empty()) << ReadWhole(directory_ / "soffice.log");
    return SheetCells(fods);
  }

  std::string soffice_;
  std::string localePath_;
  std::string lisezmoi_;
};

const std::vector<Measurement> kPoints = {{0, 2.87},    {0.5, 3.5},  {9.75, 6.123456789},
                                          {12.5, 7.02}, {30, 12.25}, {1e-3, 13.99999}};
// CP437: é, à, °; Calc must show them as such.
const std::string kComment =
    "Dos\x82 HCl 0,1 mol/L \x85 25\xF8"
    "C";
const std::string kCommentUtf8 = "Dos\u00e9 HCl 0,1 mol/L \u00e0 25\u00b0C";

TEST_F(SpreadsheetImportTest, TheSettingsOfLisezmoiGiveNumbersAndAccents) {
  const std::vector<std::string> options = LisezmoiImportOptions(lisezmoi_);
  ASSERT_GE(options.size(), 6u) << "no soffice --infilter=\"Text - txt - csv (StarCalc):...\" line";
  // The steps in Calc's own words say what the command line does.
  const struct {
    std::string step;
    size_t option;
    std::string code;
  } steps[] = {
      {"\u00ab Tabulation \u00bb", 0, "9"},
      {"\u00ab Europe occidentale (DOS/OS2-437/US) \u00bb", 2, "3"},
      {"\u00c0 partir de la ligne : 1.", 3, "1"},
      {"\u00ab Anglais (\u00c9tats-Unis d'Am\u00e9rique) \u00bb", 5, "1033"},
  };
  for (const auto& s : steps) {
    EXPECT_NE(lisezmoi_.find(s.step), std::string::npos) << s.step;
    EXPECT_EQ(options[s.option], s.code) << s.step;
  }

  SaveSpreadsheet(kComment, kPoints);
  const std::string saved = ReadWhole(PathOf("ESSAI.XLS"));
  const Rows rows = Imported(options);
  ASSERT_EQ(rows.size(), 2 + kPoints.size()) << saved;
  EXPECT_EQ(rows[0], (std::vector<Cell>{{"string", kCommentUtf8}}));
  EXPECT_EQ(rows[1], (std::vector<Cell>{{"string", "V"}, {"string", "pH"}}));
  // Each value as the number the file holds (its text, 11 digits).
  std::stringstream lines(saved);
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  for (size_t i = 0; i < kPoints.size(); ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    const size_t tab = line.find('\t');
    const double held[] = {Number(line.substr(0, tab)), Number(line.substr(tab + 1))};
    ASSERT_EQ(rows[2 + i].size(), 2u) << line;
    for (size_t column = 0; column < 2; ++column) {
      SCOPED_TRACE(line);
      EXPECT_EQ(rows[2 + i][column].type, "float");
      EXPECT_NEAR(Number(rows[2 + i][column].value), held[column],
                  1e-12 * std::fabs(held[column]) + 1e-300);
    }
  }
}

// Without the English locale for the numbers, the same file in French comes
// in as text: the French locale is in force, and the setting is needed.
TEST_F(SpreadsheetImportTest, WithoutTheLocaleSettingFrenchCalcTakesTheValuesForText) {
  std::vector<std::string> options = LisezmoiImportOptions(lisezmoi_);
  ASSERT_GE(options.size(), 6u);
  options[5] = "";
  SaveSpreadsheet(kComment, kPoints);
  const Rows rows = Imported(options);
  ASSERT_EQ(rows.size(), 2 + kPoints.size());
  for (size_t i = 2; i < rows.size(); ++i) {
    for (const Cell& cell : rows[i]) EXPECT_EQ(cell.type, "string") << cell.value;
  }
}

// The CSV vrz-courbe writes, opened by Calc in the user's own locale (its
// numbers in the locale's language, the separator the style goes with):
// every value comes in as a number, the comment with its accents.
TEST_F(SpreadsheetImportTest, TheCourbeCsvGivesNumbersInTheUsersLocale) {
  struct Case {
    std::string locale;
    const char* separator;  // the Calc code of the field separator
  };
  // Volumes that go up, as the analysis wants them.
  const std::vector<Measurement> points = {{0, 2.87},    {0.5, 3.5},  {9.75, 6.123456789},
                                           {12.5, 7.02}, {30, 12.25}, {30.001, 13.99999}};
  for (const Case& c : {Case{"fr_FR", "59"}, Case{"de_DE", "59"}, Case{"en_US", "44"}}) {
    SCOPED_TRACE(c.locale);
    MakeLocale(c.locale);
    MeasurementTable table;
    for (size_t i = 0; i < points.size(); ++i) table[static_cast<int>(i) + 1] = points[i];
    {
      testing::EnvironmentFileSystem files;
      OutputTextFile file(files);
      file.Create("T:ESSAI.RRR");
      WriteRegressiFile(file, kComment, table, static_cast<int16_t>(points.size()));
      ASSERT_EQ(file.TakeIoFailure(), 0);
    }
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LANG=" + c.locale + ".UTF-8"};
    if (!localePath_.empty()) environment.push_back("LOCPATH=" + localePath_);
    ASSERT_EQ(RunCommand({std::string(VRZ_BINARY_DIR) + "/vrz-courbe", "-q", "--dossier",
                          directory_.string(), PathOf("ESSAI.RRR").string()},
                         environment, directory_ / "courbe.log"),
              0)
        << ReadWhole(directory_ / "courbe.log");
    // Separator, text quote, UTF-8, from the first line, the locale's numbers.
    const Rows rows =
        Imported({c.separator, "34", "76", "1", "", ""}, "ESSAI.csv", c.locale + ".UTF-8");
    ASSERT_EQ(rows.size(), 2 + points.size()) << ReadWhole(PathOf("ESSAI.csv"));
    EXPECT_EQ(rows[0], (std::vector<Cell>{{"string", kCommentUtf8}}));
    ASSERT_EQ(rows[1].size(), 6u);
    EXPECT_EQ(rows[1][3], (Cell{"string", "dpH/dV (mL\u207B\u00B9)"}));
    for (size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      const std::vector<Cell>& row = rows[2 + i];
      ASSERT_GE(row.size(), 2u);
      for (const Cell& cell : row) EXPECT_EQ(cell.type, "float") << cell.value;
      EXPECT_NEAR(Number(row[0].value), points[i].volume, 1e-9);
      EXPECT_NEAR(Number(row[1].value), points[i].ph, 1e-9);
    }
  }
}

}  // namespace
}  // namespace vrz
