#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "data/export_files.h"
#include "devices/meter_model.h"
#include "devices/posix_file_system.h"
#include "support/headless_machine.h"
#include "vrz-courbe/command_line.h"
#include "vrz-courbe/csv_table.h"
#include "vrz-courbe/curve_picture.h"
#include "vrz-courbe/decimal_text.h"
#include "vrz-courbe/equivalence.h"
#include "vrz-courbe/titration_file.h"

extern char** environ;

namespace vrz::courbe {
namespace {

using Points = std::vector<Measurement>;

// Volumes of a titration as a teacher runs it: 1 mL steps, `fineStep`
// from 8 to 12 mL around the expected jump, 1 mL again up to 20 mL; all
// shifted by `offset` so that the jump falls anywhere between two points.
std::vector<double> BenchVolumes(double offset, double fineStep = 0.5) {
  std::vector<double> volumes;
  for (int i = 0; i < 8; ++i) volumes.push_back(i + offset);
  for (int i = 0; 8 + i * fineStep < 12 - 1e-9; ++i) volumes.push_back(8 + i * fineStep + offset);
  for (int i = 12; i <= 20; ++i) volumes.push_back(i + offset);
  return volumes;
}

template <typename Curve>
Points Titration(const std::vector<double>& volumes, Curve curve) {
  Points points;
  for (const double v : volumes) points.push_back({v, curve(v)});
  return points;
}

// 10 mL of a weak acid HA at 0.1 mol/L titrated by a strong base at
// 0.1 mol/L (equivalence at 10 mL): Henderson-Hasselbalch before the
// equivalence, the salt's pH at it, the excess of base after.
double WeakAcidPh(double v, double pka) {
  constexpr double kConcentration = 0.1;
  constexpr double kAcidMl = 10;
  if (v <= 0) return 0.5 * (pka - std::log10(kConcentration));
  if (v < kAcidMl - 1e-9) return pka + std::log10(v / (kAcidMl - v));
  if (v <= kAcidMl + 1e-9) {
    return 7 + 0.5 * (pka + std::log10(kConcentration * kAcidMl / (kAcidMl + v)));
  }
  return 14 + std::log10(kConcentration * (v - kAcidMl) / (kAcidMl + v));
}

// 10 mL of a weak base B at 0.1 mol/L (pKa of BH+ given) titrated by a
// strong acid at 0.1 mol/L.
double WeakBasePh(double v, double pka) {
  constexpr double kConcentration = 0.1;
  constexpr double kBaseMl = 10;
  if (v <= 0) return 14 - 0.5 * ((14 - pka) - std::log10(kConcentration));
  if (v < kBaseMl - 1e-9) return pka + std::log10((kBaseMl - v) / v);
  if (v <= kBaseMl + 1e-9) {
    return 0.5 * (pka - std::log10(kConcentration * kBaseMl / (kBaseMl + v)));
  }
  return -std::log10(kConcentration * (v - kBaseMl) / (kBaseMl + v));
}

// ---------------------------------------------------------------------------
// Reading the files vrz writes.

// The files as vrz's own save writes them, on drive T.
class SavedFileTest : public testing::DriveDirectory {
 protected:
  std::string Save(const std::string& name, bool regressi, const std::string& comment,
                   const Points& points) {
    MeasurementTable table;
    for (size_t i = 0; i < points.size(); ++i) table[static_cast<int>(i) + 1] = points[i];
    OutputTextFile file(files_);
    file.Create("T:" + name);
    if (regressi) {
      WriteRegressiFile(file, comment, table, static_cast<int16_t>(points.size()));
    } else {
      WriteSpreadsheetFile(file, comment, table, static_cast<int16_t>(points.size()));
    }
    return Contents(name);
  }

  PosixFileSystem files_;
};

TEST_F(SavedFileTest, BothLayoutsReadBackAsSaved) {
  const Points points = {{0, 2.87}, {0.5, 3.5}, {12.5, 7.02}, {30, 12.25}, {31, -3.25}};
  for (const std::string comment : {"Acide \x82thano\x8Bque \"dilu\x82\"", "EVARISTE REGRESSI 2.0"})
    for (const bool regressi : {true, false}) {
      SCOPED_TRACE(std::string(regressi ? "REGRESSI " : "tableur ") + comment);
      const TitrationFileParse parse =
          ParseTitrationFile(Save(regressi ? "A.RRR" : "A.XLS", regressi, comment, points));
      ASSERT_TRUE(parse.ok) << parse.error;
      EXPECT_EQ(parse.file.kind,
                regressi ? TitrationFileKind::kRegressi : TitrationFileKind::kSpreadsheet);
      EXPECT_EQ(parse.file.comment, comment);
      ASSERT_EQ(parse.file.points.size(), points.size());
      for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(parse.file.points[i].volume, points[i].volume, 1e-12);
        EXPECT_NEAR(parse.file.points[i].ph, points[i].ph, 1e-12);
      }
    }
}

TEST_F(SavedFileTest, ASavedTitrationWithNoPointIsRefused) {
  for (const bool regressi : {true, false}) {
    const TitrationFileParse parse = ParseTitrationFile(Save("V.RRR", regressi, "", {}));
    EXPECT_FALSE(parse.ok);
    EXPECT_EQ(parse.error, "le fichier ne contient aucune mesure");
  }
}

const std::string kRegressiHeader =
    "EVARISTE REGRESSI 2.0\r\nPh-m\x8Atre Tacussel PHM 210\r\nV pH\r\n"
    "volume de r\x82"
    "actif ajout\x82\r\npH mesur\x82\r\n";
const std::string kPoint = " 1.0000000000E+00  2.0000000000E+00\r\n";

TEST(ParseTitrationFile, TakesLineFeedsAloneAndLinesOf255Bytes) {
  const std::string comment(255, 'c');
  const TitrationFileParse parse =
      ParseTitrationFile(comment + "\nV\tpH\n 1.0E+00\t 2.5E+00\n3\t4\n");
  ASSERT_TRUE(parse.ok) << parse.error;
  EXPECT_EQ(parse.file.comment, comment);
  ASSERT_EQ(parse.file.points.size(), 2u);
  EXPECT_EQ(parse.file.points[1].volume, 3);
  EXPECT_EQ(parse.file.points[1].ph, 4);
}

TEST(ParseTitrationFile, RefusesWhatVrzDoesNotWriteWithTheReason) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty", "", "le fichier est vide"},
      {"cut in a value line", kRegressiHeader + "essai\r\n" + kPoint + " 2.00000",
       "fichier coup\u00e9 : la ligne 8 n'a pas de fin de ligne"},
      {"cut after a CR", kRegressiHeader + "essai\r",
       "fichier coup\u00e9 : la ligne 6 finit par un retour chariot (CR) sans saut de ligne (LF)"},
      {"cut in the header", "EVARISTE REGRESSI 2.0\r\nPh-m\x8Atre Tacussel PHM 210\r\n",
       "fichier coup\u00e9 dans son en-t\u00eate REGRESSI (2 lignes)"},
      {"no comment line", kRegressiHeader,
       "fichier coup\u00e9 dans son en-t\u00eate REGRESSI (pas de ligne de commentaire)"},
      {"line of 256 bytes", std::string(256, 'x') + "\r\nV\tpH\r\n",
       "ligne 1 : plus de 255 caract\u00e8res, ce n'est pas une ligne \u00e9crite par vrz"},
      {"NUL byte", kRegressiHeader + std::string("ess\0ai\r\n", 8) + kPoint,
       "ligne 6 : octet nul, ce n'est pas un fichier texte"},
      {"CR without LF", "essai\rV\tpH\r\n",
       "ligne 1 : retour chariot (CR) sans saut de ligne (LF), ce n'est pas une fin de ligne "
       "de vrz"},
      {"out of the number range", kRegressiHeader + "\r\n 1E+999  7.0E+00\r\n",
       "ligne 7 : \u00ab  1E+999 \u00bb n'est pas un nombre utilisable"},
      {"not a number", "c\r\nV\tpH\r\n1,5\t7\r\n",
       "ligne 3 : \u00ab 1,5 \u00bb n'est pas un nombre utilisable"},
      {"beyond a million", "c\r\nV\tpH\r\n1\t2E+06\r\n",
       "ligne 3 : \u00ab 2E+06 \u00bb est hors limites (plus d'un million en valeur absolue)"},
      {"one number", kRegressiHeader + "\r\n 1.0E+00\r\n",
       "ligne 7 : \u00ab  1.0E+00 \u00bb n'est pas une mesure (un volume et un pH attendus)"},
      {"three numbers", kRegressiHeader + "\r\n1 2 3\r\n",
       "ligne 7 : \u00ab 1 2 3 \u00bb n'est pas une mesure (un volume et un pH attendus)"},
      {"two TABs", "c\r\nV\tpH\r\n1\t2\t3\r\n",
       "ligne 3 : \u00ab 1\t2\t3 \u00bb n'est pas une mesure (un volume et un pH attendus)"},
      {"spreadsheet line in a REGRESSI file", kRegressiHeader + "\r\n1\t2\r\n",
       "ligne 7 : \u00ab 1\t2 \u00bb n'est pas une mesure (un volume et un pH attendus)"},
      {"blank value line", "c\r\nV\tpH\r\n\r\n",
       "ligne 3 : \u00ab  \u00bb n'est pas une mesure (un volume et un pH attendus)"},
      {"another header", "EVARISTE REGRESSI 2.0\r\nautre appareil\r\n",
       "ligne 2 : \u00ab autre appareil \u00bb au lieu de l'en-t\u00eate REGRESSI de vrz "
       "\u00ab Ph-m\u00e8tre Tacussel PHM 210 \u00bb"},
      {"some other text", "Bonjour\r\nle monde\r\n",
       "ce n'est pas un titrage enregistr\u00e9 par vrz (ni fichier REGRESSI .RRR, ni fichier "
       "tableur .XLS)"},
      {"a picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
       "ligne 3 : octet nul, ce n'est pas un fichier texte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TitrationFileParse parse = ParseTitrationFile(c.bytes);
    EXPECT_FALSE(parse.ok);
    EXPECT_EQ(parse.error, c.message);
  }
}

TEST(ParseTitrationFile, QuotesALongBadTextCutWithAnEllipsis) {
  const TitrationFileParse parse =
      ParseTitrationFile("c\nV\tpH\n1\t" + std::string(60, '9') + "x\n");
  EXPECT_EQ(parse.error, "ligne 3 : \u00ab " + std::string(40, '9') +
                             "\u2026 \u00bb n'est pas un nombre utilisable");
}

// ---------------------------------------------------------------------------
// The equivalence.

TEST(FindEquivalence, TheSimulatedMeterJumpsAt10Ml) {
  // The strong acid's jump is far narrower than the steps: the result is
  // within 0.1 mL at 0.5 mL steps when a point falls on the jump or the jump
  // halfway between two points, and otherwise within about 0.42 of a step.
  struct Case {
    double fineStep;
    double offset;
    double tolerance;
  };
  for (const Case& c :
       {Case{0.5, 0, 0.1}, Case{0.5, 0.25, 0.1}, Case{0.5, 0.1, 0.22}, Case{0.5, 0.4, 0.22},
        Case{0.5, 0.01, 0.22}, Case{0.2, 0.05, 0.1}, Case{0.2, 0.13, 0.1}, Case{0.1, 0.07, 0.05}}) {
    SCOPED_TRACE(std::to_string(c.fineStep) + " mL from " + std::to_string(8 + c.offset));
    const Points points = Titration(BenchVolumes(c.offset, c.fineStep), MeterModel::TitrationPh);
    const Equivalence found = FindEquivalence(points);
    ASSERT_EQ(found.verdict, EquivalenceVerdict::kFound);
    EXPECT_NEAR(found.volume, 10, c.tolerance);
    EXPECT_NEAR(found.ph, 7, 1.5);  // read on the steep line between two points
    EXPECT_TRUE(found.rising);
    EXPECT_FALSE(found.weak) << "a strong acid has no pKa";
  }
}

TEST(FindEquivalence, ReadingsWithNoiseStillGiveTheJump) {
  for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::minstd_rand random(seed);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    const Points points = Titration(
        BenchVolumes(0.2), [&](double v) { return MeterModel::TitrationPh(v) + noise(random); });
    const Equivalence found = FindEquivalence(points);
    ASSERT_EQ(found.verdict, EquivalenceVerdict::kFound);
    EXPECT_NEAR(found.volume, 10, 0.1);
  }
}

TEST(FindEquivalence, AWeakAcidOrBaseGivesItsPkaAtHalfEquivalence) {
  struct Case {
    const char* what;
    double pka;
    bool acid;
  };
  for (const Case& c : {Case{"acide \u00e9thano\u00efque", 4.76, true},
                        Case{"acide m\u00e9thano\u00efque", 3.75, true},
                        Case{"ammoniac", 9.25, false}, Case{"m\u00e9thylamine", 10.6, false}}) {
    SCOPED_TRACE(c.what);
    for (const double offset : {0.0, 0.3}) {
      const Points points = Titration(BenchVolumes(offset), [&](double v) {
        return c.acid ? WeakAcidPh(v, c.pka) : WeakBasePh(v, c.pka);
      });
      const Equivalence found = FindEquivalence(points);
      ASSERT_EQ(found.verdict, EquivalenceVerdict::kFound);
      EXPECT_EQ(found.rising, c.acid);
      EXPECT_NEAR(found.volume, 10, 0.1);
      EXPECT_TRUE(found.weak);
      EXPECT_NEAR(found.halfVolume, found.volume / 2, 1e-12);
      EXPECT_NEAR(found.pka, c.pka, 0.1);
    }
  }
}

TEST(FindEquivalence, RefinesTheSteepestSlopeToTheTopOfAParabola) {
  // Slopes 10 - 4 (v - 10.2)^2 between points 0.5 mL apart: the steepest one
  // sits at 10.25 mL, the parabola through it and its neighbours tops at
  // 10.2 mL exactly.
  Points points = {{0, 1}};
  for (double v = 0.5; v <= 20; v += 0.5) {
    const double middle = v - 0.25;
    const double slope = std::max(0.1, 10 - 4 * (middle - 10.2) * (middle - 10.2));
    points.push_back({v, points.back().ph + 0.5 * slope});
  }
  const Equivalence found = FindEquivalence(points);
  ASSERT_EQ(found.verdict, EquivalenceVerdict::kFound);
  EXPECT_NEAR(found.volume, 10.2, 1e-9);
  EXPECT_NEAR(found.ph, PhAtVolume(points, 10.2), 1e-12);
}

TEST(FindEquivalence, SaysWhyTheDataGiveNone) {
  struct Case {
    const char* what;
    Points points;
    EquivalenceVerdict verdict;
    size_t offendingPoint;
  };
  const Points jump = Titration(BenchVolumes(0), MeterModel::TitrationPh);
  Points repeated = jump;
  repeated[5].volume = repeated[4].volume;
  Points decreasing = jump;
  std::swap(decreasing[10], decreasing[11]);
  Points noisyFlat;
  std::minstd_rand random(7);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  for (int i = 0; i <= 20; ++i) noisyFlat.push_back({i * 1.0, 4.76 + noise(random)});
  const Points upToTheJump(jump.begin(), jump.begin() + 13);  // ends at 10.5 mL
  const std::vector<Case> cases = {
      {"single point", {{0, 1}}, EquivalenceVerdict::kTooFewPoints, 0},
      {"three points", {{0, 1}, {10, 7}, {20, 12}}, EquivalenceVerdict::kTooFewPoints, 0},
      {"repeated volume", repeated, EquivalenceVerdict::kVolumesNotIncreasing, 6},
      {"decreasing volume", decreasing, EquivalenceVerdict::kVolumesNotIncreasing, 12},
      {"repeated before too few", {{0, 1}, {0, 2}}, EquivalenceVerdict::kVolumesNotIncreasing, 2},
      {"straight line", Titration(BenchVolumes(0), [](double v) { return 2 + 0.5 * v; }),
       EquivalenceVerdict::kNoJump, 0},
      {"buffer with noise", noisyFlat, EquivalenceVerdict::kNoJump, 0},
      {"stopped in the jump", upToTheJump, EquivalenceVerdict::kJumpAtEdge, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Equivalence found = FindEquivalence(c.points);
    EXPECT_EQ(found.verdict, c.verdict);
    EXPECT_EQ(found.offendingPoint, c.offendingPoint);
  }
}

TEST(FindEquivalence, DerivativeNeedsIncreasingVolumes) {
  const std::vector<Slope> slopes = Derivative({{0, 1}, {2, 2}, {3, 5}});
  ASSERT_EQ(slopes.size(), 2u);
  EXPECT_DOUBLE_EQ(slopes[0].volume, 1);
  EXPECT_DOUBLE_EQ(slopes[0].slope, 0.5);
  EXPECT_DOUBLE_EQ(slopes[1].volume, 2.5);
  EXPECT_DOUBLE_EQ(slopes[1].slope, 3);
  EXPECT_TRUE(Derivative({{0, 1}, {2, 2}, {2, 5}}).empty());
}

TEST(DescribeEquivalence, TellsTheTeacherInFrench) {
  Equivalence found;
  found.verdict = EquivalenceVerdict::kFound;
  found.volume = 9.996;
  found.ph = 8.7349;
  EXPECT_EQ(DescribeEquivalence(found, 20), "\u00c9quivalence : V = 10,00 mL, pH = 8,73\n");
  found.weak = true;
  found.halfVolume = 4.998;
  found.pka = 4.7612;
  EXPECT_EQ(DescribeEquivalence(found, 20),
            "\u00c9quivalence : V = 10,00 mL, pH = 8,73\n"
            "Demi-\u00e9quivalence : V = 5,00 mL, pH = pKa = 4,76\n");
  Equivalence none;
  none.verdict = EquivalenceVerdict::kTooFewPoints;
  EXPECT_EQ(DescribeEquivalence(none, 1),
            "Pas de point d'\u00e9quivalence : il faut au moins 4 mesures (1 dans le fichier).\n");
  none.verdict = EquivalenceVerdict::kVolumesNotIncreasing;
  none.offendingPoint = 6;
  EXPECT_EQ(DescribeEquivalence(none, 20),
            "Pas de point d'\u00e9quivalence : les volumes ne sont pas croissants (la mesure 6 "
            "n'est pas au-dessus de la pr\u00e9c\u00e9dente).\n");
}

// ---------------------------------------------------------------------------
// Numbers, the CSV and the command line.

TEST(DecimalText, WritesNumbersWithTheMarkAskedForWhateverTheLocale) {
  EXPECT_EQ(FixedDecimal(9.996, 2), "10,00");
  EXPECT_EQ(FixedDecimal(-0.001, 2), "0,00");
  EXPECT_EQ(FixedDecimal(-1.5, 1, '.'), "-1.5");
  EXPECT_EQ(FixedDecimal(14, 0), "14");
  EXPECT_EQ(ShortDecimal(12.5, ','), "12,5");
  EXPECT_EQ(ShortDecimal(7.0200000000000005, '.'), "7.02");
  EXPECT_EQ(ShortDecimal(1.08715017612, ','), "1,087150176");
  EXPECT_EQ(ShortDecimal(-0.0, ','), "0");
  EXPECT_EQ(ShortDecimal(0.00001, ','), "1e-05");
}

TEST(CsvStyle, FollowsTheLocaleThatGovernsNumbers) {
  struct Case {
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    char separator;
  };
  for (const Case& c :
       {Case{nullptr, nullptr, "fr_FR.UTF-8", ';'}, Case{nullptr, nullptr, "en_GB.UTF-8", ','},
        Case{nullptr, nullptr, nullptr, ','}, Case{"", "", "fr_BE.UTF-8", ';'},
        Case{"C", nullptr, "fr_FR.UTF-8", ','}, Case{nullptr, "fr_CA.UTF-8", "en_US.UTF-8", ';'},
        Case{"fr_CH", "en_US.UTF-8", "en_US.UTF-8", ';'},
        Case{nullptr, "C.UTF-8", "fr_FR.UTF-8", ','}}) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcNumeric ? c.lcNumeric : "-") +
                 " " + (c.lang ? c.lang : "-"));
    const CsvStyle style = CsvStyleForLocale(c.lcAll, c.lcNumeric, c.lang);
    EXPECT_EQ(style.separator, c.separator);
    EXPECT_EQ(style.decimalMark, c.separator == ';' ? ',' : '.');
  }
}

TEST(FormatCsv, WritesUtf8WithTheCommentQuotedThenOneLinePerPoint) {
  TitrationFile file;
  file.comment = "acide \"\x82thano\x8Bque\"";
  file.points = {{0, 2.87}, {12.5, 7.02}};
  EXPECT_EQ(FormatCsv(file, {';', ','}),
            "\xEF\xBB\xBF\"acide \"\"\u00e9thano\u00efque\"\"\"\r\n"
            "\"V (mL)\";\"pH\"\r\n0;2,87\r\n12,5;7,02\r\n");
  EXPECT_EQ(FormatCsv(file, {',', '.'}),
            "\xEF\xBB\xBF\"acide \"\"\u00e9thano\u00efque\"\"\"\r\n"
            "\"V (mL)\",\"pH\"\r\n0,2.87\r\n12.5,7.02\r\n");
}

TEST(CommandLine, PlacesTheOutputsBesideTheInputOrWhereAsked) {
  struct Case {
    std::vector<std::string> arguments;
    std::string csv, png, svg;
  };
  const std::vector<Case> cases = {
      {{"ESSAI.RRR"}, "ESSAI.csv", "ESSAI.png", "ESSAI.svg"},
      {{"/media/cle/TP/essai.xls"},
       "/media/cle/TP/essai.csv",
       "/media/cle/TP/essai.png",
       "/media/cle/TP/essai.svg"},
      {{"rep.1/SANS"}, "rep.1/SANS.csv", "rep.1/SANS.png", "rep.1/SANS.svg"},
      {{".cache"}, ".cache.csv", ".cache.png", ".cache.svg"},
      {{"-d", "/tmp/out/", "TP/A.RRR"}, "/tmp/out/A.csv", "/tmp/out/A.png", "/tmp/out/A.svg"},
      {{"A.RRR", "--dossier", "out"}, "out/A.csv", "out/A.png", "out/A.svg"},
      {{"--csv", "t.csv", "--svg", "c.svg", "A.RRR"}, "t.csv", "A.png", "c.svg"},
      {{"--png", "x.png", "--", "-A.RRR"}, "-A.csv", "x.png", "-A.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const CommandLineParse parse = ParseCommandLine(c.arguments);
    ASSERT_TRUE(parse.ok) << parse.error;
    EXPECT_EQ(parse.commandLine.csvPath, c.csv);
    EXPECT_EQ(parse.commandLine.pngPath, c.png);
    EXPECT_EQ(parse.commandLine.svgPath, c.svg);
  }
}

TEST(CommandLine, RefusesBadUsageInFrench) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, "quel fichier ? (un .RRR ou un .XLS enregistr\u00e9 par vrz)"},
      {{"-x", "A.RRR"}, "option inconnue : -x"},
      {{"A.RRR", "B.RRR"}, "un seul fichier \u00e0 la fois"},
      {{"A.RRR", "--csv"}, "l'option --csv attend un chemin"},
      {{"--dossier", "", "A.RRR"}, "l'option --dossier attend un chemin"},
      {{"--csv", "A.png", "A.RRR"},
       "le tableau et les deux images doivent aller dans trois fichiers diff\u00e9rents"},
      {{"--svg", "A.RRR", "A.RRR"}, "le fichier A.RRR serait remplac\u00e9 par un r\u00e9sultat"},
      {{"A.csv"}, "le fichier A.csv serait remplac\u00e9 par un r\u00e9sultat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const CommandLineParse parse = ParseCommandLine(c.arguments);
    EXPECT_FALSE(parse.ok);
    EXPECT_EQ(parse.error, c.error);
  }
  EXPECT_TRUE(ParseCommandLine({"--help"}).commandLine.help);
  EXPECT_TRUE(ParseCommandLine({"-h"}).ok);
}

// ---------------------------------------------------------------------------
// The picture.

size_t CountInk(const std::vector<Ink>& pixels, Ink ink, int x0, int x1, int y0 = 0,
                int y1 = kPictureHeight - 1) {
  size_t count = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      count += pixels[static_cast<size_t>(y) * kPictureWidth + static_cast<size_t>(x)] == ink;
    }
  }
  return count;
}

TEST(CurvePicture, MarksTheEquivalenceAndThePkaOnlyWhenFound) {
  TitrationFile weak;
  weak.comment = "CH3COOH <0,1> & NaOH";
  weak.points = Titration(BenchVolumes(0), [](double v) { return WeakAcidPh(v, 4.76); });
  const Equivalence found = FindEquivalence(weak.points);
  ASSERT_TRUE(found.weak);
  const std::vector<Ink> pixels = CurvePixels(weak, found);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kPictureWidth) * kPictureHeight);
  EXPECT_EQ(pixels[0], Ink::kPaper);
  EXPECT_GT(CountInk(pixels, Ink::kCurve, 0, kPictureWidth - 1), 500u);
  EXPECT_GT(CountInk(pixels, Ink::kDerivative, 0, kPictureWidth - 1), 200u);
  EXPECT_GT(CountInk(pixels, Ink::kEquivalence, 0, kPictureWidth - 1), 100u);
  EXPECT_GT(CountInk(pixels, Ink::kHalf, 0, kPictureWidth - 1), 100u);

  const std::string svg = CurveSvg(weak, found);
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_NE(svg.find(">CH3COOH &lt;0,1&gt; &amp; NaOH</text>"), std::string::npos);
  EXPECT_NE(svg.find(">E : V = " + FixedDecimal(found.volume, 2) +
                     " mL ; pH = " + FixedDecimal(found.ph, 2) + "</text>"),
            std::string::npos);
  EXPECT_NE(svg.find(">pKa = " + FixedDecimal(found.pka, 2)), std::string::npos);
  EXPECT_NE(svg.find(">pH mesur\u00e9</text>"), std::string::npos);

  Equivalence none;
  none.verdict = EquivalenceVerdict::kTooFewPoints;
  const std::vector<Ink> unmarked = CurvePixels(weak, none);
  EXPECT_EQ(CountInk(unmarked, Ink::kEquivalence, 0, kPictureWidth - 1), 0u);
  EXPECT_EQ(CountInk(unmarked, Ink::kHalf, 0, kPictureWidth - 1), 0u);
  EXPECT_EQ(CurveSvg(weak, none).find("pKa"), std::string::npos);
}

TEST(CurvePicture, TheEquivalenceLineStandsAtItsVolume) {
  TitrationFile strong;
  strong.points = Titration(BenchVolumes(0), MeterModel::TitrationPh);
  const Equivalence found = FindEquivalence(strong.points);
  const std::vector<Ink> pixels = CurvePixels(strong, found);
  // The volume axis runs 0 to 20 mL from x = 64 to x = 728: 10 mL at 396,
  // the dashed line down from the point to the axis (y = 520).
  ASSERT_NEAR(found.volume, 10, 0.01);
  EXPECT_GT(CountInk(pixels, Ink::kEquivalence, 396, 396, 320, 519), 100u);
  EXPECT_EQ(CountInk(pixels, Ink::kEquivalence, 64, 390, 320, 519), 0u);
  EXPECT_EQ(CountInk(pixels, Ink::kEquivalence, 402, 727, 320, 519), 0u);
}

TEST(CurvePicture, ExtremeValuesDrawWithoutLeavingThePicture) {
  for (const Points& points :
       {Points{{0, 0}, {1e-300, 1e6}, {1, -1e6}, {1e6, 3}}, Points{{-1e6, 1e6}, {1e6, -1e6}},
        Points{{5, 7}}, Points{{0, 1}, {0, 1}, {0, 1}, {0, 1}}}) {
    TitrationFile file;
    file.points = points;
    file.comment = std::string(255, '\xDB');
    const Equivalence found = FindEquivalence(points);
    EXPECT_EQ(CurvePixels(file, found).size(), static_cast<size_t>(kPictureWidth) * kPictureHeight);
    EXPECT_EQ(CurveSvg(file, found).find("nan"), std::string::npos);
    EXPECT_FALSE(CurvePng(file, found).empty());
  }
}

TEST(CurvePicture, PngIsIndexedWithTheInks) {
  TitrationFile file;
  file.points = Titration(BenchVolumes(0), MeterModel::TitrationPh);
  const std::string png = CurvePng(file, FindEquivalence(file.points));
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x03\x20\0\0\x02\x58", 8));  // 800 x 600
  EXPECT_EQ(png[25], 3) << "colour type: palette";
  EXPECT_NE(png.find("PLTE"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The command, run as a teacher would.

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CourbeCommandTest : public SavedFileTest {
 protected:
  void SetUp() override {
    SavedFileTest::SetUp();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vrz-courbe-out-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    streams_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(streams_, ignored);
    SavedFileTest::TearDown();
  }

  // The built command with `arguments`, in the drive's directory, under
  // the given LANG (LC_ALL and LC_NUMERIC unset).
  CommandRun RunCourbe(std::vector<std::string> arguments,
                       const std::string& lang = "fr_FR.UTF-8") {
    const std::string tool = std::string(VRZ_BINARY_DIR) + "/vrz-courbe";
    const std::string out = (streams_ / "out").string();
    const std::string err = (streams_ / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory_.c_str());
    std::vector<std::string> environment = {"LANG=" + lang, "PATH=/usr/bin:/bin"};
    std::vector<char*> env;
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    CommandRun run;
    pid_t pid = -1;
    if (::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), env.data()) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path streams_;
};

TEST_F(CourbeCommandTest, ASavedTitrationGivesItsEquivalenceATableAndTwoPictures) {
  Save("SIMUL.RRR", true, "HCl par NaOH", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  const CommandRun run = RunCourbe({"SIMUL.RRR"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("SIMUL.RRR : 25 mesures (fichier REGRESSI), \u00ab HCl par NaOH \u00bb\n"
                         "\u00c9quivalence : V = 10,00 mL, pH = "),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"SIMUL.RRR", "SIMUL.csv", "SIMUL.png", "SIMUL.svg"}));
  EXPECT_TRUE(Contents("SIMUL.csv")
                  .starts_with("\xEF\xBB\xBF\"HCl par NaOH\"\r\n\"V (mL)\";\"pH\"\r\n0;1\r\n"));
  EXPECT_TRUE(Contents("SIMUL.png").starts_with("\x89PNG"));

  // Elsewhere than in a French locale, the CSV takes commas and points.
  EXPECT_EQ(RunCourbe({"-q", "SIMUL.RRR"}, "en_US.UTF-8").status, 0);
  EXPECT_TRUE(Contents("SIMUL.csv").find("\r\n1,1.087150176\r\n") != std::string::npos);
}

TEST_F(CourbeCommandTest, ASinglePointIsDrawnButGivesNoEquivalence) {
  Save("UN.XLS", false, "", {{1.5, 3.25}});
  const CommandRun run = RunCourbe({"UN.XLS", "--dossier", streams_.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Pas de point d'\u00e9quivalence : il faut au moins 4 mesures "
                         "(1 dans le fichier).\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(std::filesystem::exists(streams_ / "UN.csv"));
  EXPECT_TRUE(std::filesystem::exists(streams_ / "UN.svg"));
}

TEST_F(CourbeCommandTest, ABadFileWritesNothingAndSaysWhyInFrench) {
  Put("NOTES.RRR", "Courses : pain, lait\r\n");
  Put("VIDE.XLS", "");
  Put("COUPE.RRR", kRegressiHeader + "essai\r\n" + kPoint + " 2.0");
  std::filesystem::create_directory(PathOf("DOSSIER.RRR"));
  ASSERT_EQ(::mkfifo(PathOf("TUBE.RRR").c_str(), 0600), 0);
  struct Case {
    std::string input;
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{
           {"NOTES.RRR", "ce n'est pas un titrage enregistr\u00e9 par vrz"},
           {"VIDE.XLS", "le fichier est vide"},
           {"COUPE.RRR", "fichier coup\u00e9 : la ligne 8 n'a pas de fin de ligne"},
           {"DOSSIER.RRR", "c'est un dossier, pas un fichier"},
           {"TUBE.RRR", "c'est un p\u00e9riph\u00e9rique ou un tube, pas un fichier"},
           {"/dev/null", "c'est un p\u00e9riph\u00e9rique ou un tube, pas un fichier"},
           {"ABSENT.RRR", "fichier ou dossier introuvable"}}) {
    SCOPED_TRACE(c.input);
    const CommandRun run = RunCourbe({c.input});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("vrz-courbe : " + c.input + " : " + c.reason)) << run.err;
    EXPECT_TRUE(run.err.ends_with(".\nRien n'a \u00e9t\u00e9 \u00e9crit.\n")) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"COUPE.RRR", "DOSSIER.RRR", "NOTES.RRR", "TUBE.RRR",
                                               "VIDE.XLS"}));
}

TEST_F(CourbeCommandTest, AnOutputThatCannotBeWrittenLeavesNoneOfThem) {
  Save("A.RRR", true, "x", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  std::filesystem::create_directory(PathOf("A.svg"));
  CommandRun run = RunCourbe({"A.RRR"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vrz-courbe : A.svg : c'est un dossier, pas un fichier (l'option --dossier \u00e9crit "
            "ailleurs).\n"
            "Rien n'a \u00e9t\u00e9 \u00e9crit.\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.RRR", "A.svg"}));
  std::filesystem::remove(PathOf("A.svg"));
  // The PNG fails after the CSV went to its temporary name: that one goes too.
  run = RunCourbe({"A.RRR", "--png", "absent/A.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vrz-courbe : absent/A.png : fichier ou dossier introuvable (l'option --dossier "
            "\u00e9crit ailleurs).\n"
            "Rien n'a \u00e9t\u00e9 \u00e9crit.\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.RRR"}));
}

TEST_F(CourbeCommandTest, BadUsageEndsWithStatus2AndHelpWith0) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--inconnue", "A.RRR"}, {"A.RRR", "B.RRR"}}) {
    const CommandRun run = RunCourbe(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.ends_with(".\nEssayez \u00ab vrz-courbe --help \u00bb.\n")) << run.err;
  }
  const CommandRun help = RunCourbe({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kUsageText);
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace vrz::courbe
