/*
 * Checks vrz-courbe from the bytes of a titration file to the reports it writes, first by calling
 * its functions and then by running the built command. Computed pH curves are sampled at chosen
 * volumes, and the points go either straight into a TitrationFile or through vrz's own writers on
 * a test drive. The analysis of these points then feeds the CSV, SVG and pixel output, and many
 * expected texts are built from that same analysis, so that a test pins the wording and the layout
 * and not the last decimals. The command tests add a second directory for the captured streams and
 * a set of generated locales shared by the suite; a test that needs a locale must ask for it
 * before it runs the command.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "data/export_files.h"
#include "devices/meter_model.h"
#include "support/environment_drives.h"
#include "support/headless_machine.h"
#include "vrz-courbe/analysis.h"
#include "vrz-courbe/command_line.h"
#include "vrz-courbe/csv_table.h"
#include "vrz-courbe/curve_picture.h"
#include "vrz-courbe/decimal_text.h"
#include "vrz-courbe/file_io.h"
#include "vrz-courbe/titration_file.h"

extern char** environ;

namespace vrz::courbe {
namespace {

using Points = std::vector<Measurement>;

// Volumes of a titration as a teacher runs it: 1 mL steps, `fineStep`
// from 8 to 12 mL around the expected jump, 1 mL again up to 20 mL; all
// shifted by `offset` so that the jump falls anywhere between two points.
std::vector<double> BenchVolumes(double offset, double fineStep = 0.5) {
  // With the default arguments this makes 8 + 8 + 9 = 25 points: 0 to 7, 8 to 11.5 by halves, then
  // 12 to 20. The "25 mesures" expected from the command further down rests on this count.
  std::vector<double> volumes;
  for (int i = 0; i < 8; ++i) volumes.push_back(i + offset);
  // The volume is computed from i and not summed up, so rounding does not build up. The margin
  // keeps a step that binary cannot hold exactly from giving a value just under 12, which would
  // put 12 mL in the list twice.
  for (int i = 0; 8 + i * fineStep < 12 - 1e-9; ++i) volumes.push_back(8 + i * fineStep + offset);
  for (int i = 12; i <= 20; ++i) volumes.push_back(i + offset);
  return volumes;
}

// `curve` is anything that takes a volume in mL and returns a pH, such as a lambda or
// MeterModel::TitrationPh.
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
  // Before any base is added the ratio below would be log10(0), so the pH of the acid alone is
  // used: for pKa 4.76 it is 0.5 * (4.76 + 1) = 2.88.
  if (v <= 0) return 0.5 * (pka - std::log10(kConcentration));
  // At 5 mL the ratio is 1 and its logarithm 0, so the pH equals the pKa there. The tests of the
  // half-equivalence rely on this.
  if (v < kAcidMl - 1e-9) return pka + std::log10(v / (kAcidMl - v));
  // The formulas on both sides go to infinity at exactly 10 mL, hence this narrow band. With pKa
  // 4.76 the salt is at 0.05 mol/L and the pH is 7 + 0.5 * (4.76 - 1.30) = 8.73.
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
  // The mirror image of the weak acid's start, through pKb = 14 - pKa: for pKa 9.25, 14 - 0.5 *
  // (4.75 + 1) = 11.125.
  if (v <= 0) return 14 - 0.5 * ((14 - pka) - std::log10(kConcentration));
  // The ratio is the other way up from the one in WeakAcidPh, because here the acid uses up the
  // base and the pH falls. It is again 1 at 5 mL, where the pH equals the pKa.
  if (v < kBaseMl - 1e-9) return pka + std::log10((kBaseMl - v) / v);
  if (v <= kBaseMl + 1e-9) {
    // For pKa 9.25 this gives 0.5 * (9.25 + 1.30) = 5.28, on the acid side of 7, where WeakAcidPh
    // ends on the basic side.
    return 0.5 * (pka - std::log10(kConcentration * kBaseMl / (kBaseMl + v)));
  }
  return -std::log10(kConcentration * (v - kBaseMl) / (kBaseMl + v));
}

// ---------------------------------------------------------------------------
// Reading the files vrz writes.

// The files as vrz's own save writes them, on drive T.
class SavedFileTest : public testing::DriveDirectory {
 protected:
  // Writes the points in one of the two layouts and returns the bytes of the file. `regressi`
  // alone chooses the layout; the extension in `name` has no part in it.
  std::string Save(const std::string& name, bool regressi, const std::string& comment,
                   const Points& points) {
    MeasurementTable table;
    // The table is numbered from 1, so points[0] becomes measurement 1. The count is narrowed to
    // int16_t below, so a test must stay under 32768 points.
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

  testing::EnvironmentFileSystem files_;
};

TEST_F(SavedFileTest, BothLayoutsReadBackAsSaved) {
  // A negative pH and an uneven spacing are in the list on purpose: reading back must keep the
  // values as they are and leave any judgement to the analysis.
  const Points points = {{0, 2.87}, {0.5, 3.5}, {12.5, 7.02}, {30, 12.25}, {31, -3.25}};
  // The first comment holds quotes and bytes above 127, which the parser must hand over unchanged;
  // turning them into UTF-8 is left to the output. The second is the first line of a REGRESSI
  // file, so as the comment of a spreadsheet file it shows that the first line alone cannot decide
  // the kind.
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
        // The numbers go through decimal text, hence a tolerance. These values have few digits, so
        // nothing beyond the rounding of a double may be lost.
        EXPECT_NEAR(parse.file.points[i].volume, points[i].volume, 1e-12);
        EXPECT_NEAR(parse.file.points[i].ph, points[i].ph, 1e-12);
      }
    }
}

TEST_F(SavedFileTest, ASavedTitrationWithNoPointIsRefused) {
  // The headers are complete in both layouts, so the refusal comes from the lack of value lines
  // and not from a file cut short.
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
// One measurement in the REGRESSI layout, 1 mL and pH 2, with blanks between the numbers where the
// spreadsheet layout has a TAB.
const std::string kPoint = " 1.0000000000E+00  2.0000000000E+00\r\n";

TEST(ParseTitrationFile, TakesLineFeedsAloneAndLinesOf255Bytes) {
  // 255 bytes is the longest line accepted; the next test has the same kind of line with 256 bytes
  // refused.
  const std::string comment(255, 'c');
  // The two value lines differ on purpose, one with a leading blank and an exponent, the other
  // with bare digits: both are numbers to the parser.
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
    // The whole message is compared, so a case also shows which check comes first when the bytes
    // break more than one rule.
    EXPECT_EQ(parse.error, c.message);
  }
}

TEST(ParseTitrationFile, QuotesALongBadTextCutWithAnEllipsis) {
  // The bad field has 61 characters, 60 nines and an "x" that keeps it from being a number. The
  // message quotes the first 40 and puts an ellipsis for the rest.
  const TitrationFileParse parse =
      ParseTitrationFile("c\nV\tpH\n1\t" + std::string(60, '9') + "x\n");
  EXPECT_EQ(parse.error, "ligne 3 : \u00ab " + std::string(40, '9') +
                             "\u2026 \u00bb n'est pas un nombre utilisable");
}

// 10 mL of an acid at 0.1 mol/L with the given pKa values (one or more)
// titrated by a strong base at 0.1 mol/L, from the charge balance.
double AcidByBasePh(double v, const std::vector<double>& pkas) {
  // Both solutions are at 0.1 mol/L and are diluted in the total volume, 10 + v. At 10 mL the
  // sodium and the acid are both at 0.05 mol/L.
  const double sodium = 0.1 * v / (10 + v);
  const double acid = 0.1 * 10 / (10 + v);
  // The positive charges minus the negative ones at a trial pH. It falls steadily as the pH rises,
  // since H+ goes down while OH- and the charge of the acid go up, so it crosses zero once and
  // halving the interval finds the place.
  auto excess = [&](double ph) {
    const double h = std::pow(10.0, -ph);
    // Fractions of each form, from the most acid one.
    std::vector<double> terms = {1};
    // Amounts relative to the fully protonated form: 1, K1/h, K1*K2/h², and so on. With pKa 2.15
    // and 7.2 at pH 7.2 the last two are equal, as they should be at the second pKa.
    for (const double pka : pkas) terms.push_back(terms.back() * std::pow(10.0, -pka) / h);
    double total = 0;
    double charge = 0;
    for (size_t i = 0; i < terms.size(); ++i) {
      total += terms[i];
      // The form at index i has lost i protons and carries i negative charges, so charge / total
      // is the mean charge of one acid molecule.
      charge += static_cast<double>(i) * terms[i];
    }
    return h + sodium - 1e-14 / h - acid * charge / total;
  };
  // The bounds are wider than the pH of any mixture made here. Eighty halvings of an interval of
  // 16 go below the resolution of a double, so no stopping test is needed. A positive excess means
  // the trial pH is too low and moves the lower bound up.
  double lo = -1;
  double hi = 15;
  for (int i = 0; i < 80; ++i) {
    const double middle = (lo + hi) / 2;
    (excess(middle) > 0 ? lo : hi) = middle;
  }
  return (lo + hi) / 2;
}

std::vector<double> RegularVolumes(double last, double step) {
  std::vector<double> volumes;
  // The margin keeps the last volume when i * step lands a rounding above it. RegularVolumes(25,
  // 0.5) gives 51 points, both ends included, the count expected for H3PO4 in the class table.
  for (int i = 0; i * step <= last + 1e-9; ++i) volumes.push_back(i * step);
  return volumes;
}

// Makes a file as if it had been read, without the parser. The kind is left at its default value,
// so a test that depends on the layout must go through ParseTitrationFile.
TitrationFile FileOf(const Points& points, const std::string& comment = "") {
  TitrationFile file;
  file.comment = comment;
  file.points = points;
  return file;
}

// ---------------------------------------------------------------------------
// Numbers, the CSV and the command line.

TEST(DecimalText, WritesNumbersWithTheMarkAskedForWhateverTheLocale) {
  // Rounding can carry into a new digit before the mark: 9.996 becomes 10,00.
  EXPECT_EQ(FixedDecimal(9.996, 2), "10,00");
  // A value that rounds to zero loses its sign; "-0,00" would look like a measurement.
  EXPECT_EQ(FixedDecimal(-0.001, 2), "0,00");
  EXPECT_EQ(FixedDecimal(-1.5, 1, '.'), "-1.5");
  EXPECT_EQ(FixedDecimal(14, 0), "14");
  EXPECT_EQ(ShortDecimal(12.5, ','), "12,5");
  // ShortDecimal keeps ten significant digits and drops the zeros at the end, so binary noise such
  // as 7.0200000000000005 goes away and 1.08715017612 ends as 1,087150176.
  EXPECT_EQ(ShortDecimal(7.0200000000000005, '.'), "7.02");
  EXPECT_EQ(ShortDecimal(1.08715017612, ','), "1,087150176");
  EXPECT_EQ(ShortDecimal(-0.0, ','), "0");
  EXPECT_EQ(ShortDecimal(0.00001, ','), "1e-05");
}

TEST(CsvStyle, FollowsTheDecimalMarkOfTheUsersNumbers) {
  // The two characters are chosen together: with a comma as decimal mark, a comma between fields
  // would split each number in two, so the separator becomes a semicolon. Any other mark, an empty
  // one included, falls back to the point and the comma.
  struct Case {
    const char* decimalPoint;
    char separator;
    char mark;
  };
  // What localeconv gives in fr_FR, de_DE, es_ES, it_IT, pt_BR (a comma),
  // en_US, C (a point), and the Arabic decimal separator of ps_AF, which
  // no spreadsheet reads in a CSV.
  for (const Case& c :
       {Case{",", ';', ','}, Case{".", ',', '.'}, Case{"\u066B", ',', '.'}, Case{"", ',', '.'}}) {
    SCOPED_TRACE(c.decimalPoint);
    const CsvStyle style = CsvStyleForDecimalPoint(c.decimalPoint);
    EXPECT_EQ(style.separator, c.separator);
    EXPECT_EQ(style.decimalMark, c.mark);
  }
}

TEST(CsvStyle, TheUsersLocaleIsLookedAtAndTheProgramsPutBack) {
  // Starts from a known locale, so that the check afterwards does not depend on how the test
  // program was launched.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  (void)UserDecimalPoint();
  // Calling setlocale with a null pointer only asks for the name. The decimal point in force is
  // checked as well, since that is what number formatting in the rest of the program would use.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST(FormatCsv, WritesThePointsAndBesideThemBothDerivativesWithTheirVolumes) {
  // Points 2 and 3 at the same volume: the file's points as they are, the
  // derivatives of the points the analysis took.
  const TitrationFile file =
      FileOf({{0, 3}, {1, 4}, {1, 5}, {2, 7}, {4, 8}}, "acide \"\x82thano\x8Bque\"");
  const CurveAnalysis analysis = AnalyseCurve(file.points);
  ASSERT_TRUE(analysis.cleaned.ok);
  // The five points count as four here, because the two readings at 1 mL become one of pH 4.5:
  // (4.5 - 3) / 1 = 1.5, then (7 - 4.5) / 1 = 2.5. Four points give three slopes, and three slopes
  // give two second derivatives.
  ASSERT_EQ(analysis.derivative.size(), 3u);
  ASSERT_EQ(analysis.secondDerivative.size(), 2u);
  // Each derivative has its own volume column, as its values stand at midpoints and not at the
  // measured volumes. These columns are shorter than the list of points, so the later lines end in
  // empty fields and still have six.
  const std::string header =
      "\"V (mL)\";\"pH\";\"V milieu (mL)\";\"dpH/dV (mL\u207B\u00B9)\";\"V milieu (mL)\";"
      "\"d\u00B2pH/dV\u00B2 (mL\u207B\u00B2)\"\r\n";
  // Slopes 1.5 at 0.5 mL, 2.5 at 1.5 mL, 0.5 at 3 mL; their own slopes 1
  // at 1 mL and -4/3 at 2.25 mL.
  EXPECT_EQ(FormatCsv(file, analysis, {';', ','}),
            "\xEF\xBB\xBF\"acide \"\"\u00e9thano\u00efque\"\"\"\r\n" + header +
                "0;3;0,5;1,5;1;1\r\n"
                "1;4;1,5;2,5;2,25;-1,333333333\r\n"
                "1;5;3;0,5;;\r\n"
                "2;7;;;;\r\n"
                "4;8;;;;\r\n");
  // The same data with the other pair of characters: only the separator and the decimal mark may
  // differ, not the digits.
  const std::string english = FormatCsv(file, analysis, {',', '.'});
  EXPECT_NE(english.find("\r\n1,4,1.5,2.5,2.25,-1.333333333\r\n"), std::string::npos) << english;
}

TEST(FormatClassCsv, OneLinePerFileWithAsManyColumnsAsTheMostJumps) {
  // One jump, two jumps and none: the file with the most jumps sets the number of columns, and the
  // others leave theirs empty.
  const TitrationFile strong = FileOf(Titration(BenchVolumes(0), MeterModel::TitrationPh), "HCl");
  const TitrationFile diprotic = FileOf(Titration(RegularVolumes(25, 0.5),
                                                  [](double v) {
                                                    return AcidByBasePh(v, {2.15, 7.2});
                                                  }),
                                        "H3PO4");
  const TitrationFile flat = FileOf(Titration(RegularVolumes(20, 1), [](double) { return 7.0; }));
  const CurveAnalysis strongAnalysis = AnalyseCurve(strong.points);
  const CurveAnalysis diproticAnalysis = AnalyseCurve(diprotic.points);
  const CurveAnalysis flatAnalysis = AnalyseCurve(flat.points);
  // The expected lines below are written for exactly these counts, so a change in the analysis
  // stops the test here and not at a column that has moved.
  ASSERT_EQ(strongAnalysis.jumps.size(), 1u);
  ASSERT_EQ(diproticAnalysis.jumps.size(), 2u);
  ASSERT_TRUE(flatAnalysis.jumps.empty());
  // An entry points to its file and its analysis, which must therefore outlive the formatting. A
  // file that could not be read has null pointers and gives its reason instead.
  const std::vector<ClassEntry> entries = {
      {"G1.RRR", &strong, &strongAnalysis, Concentration{0.1, 0.0025}, ""},
      {"G2.RRR", &diprotic, &diproticAnalysis, std::nullopt, ""},
      {"G3.RRR", &flat, &flatAnalysis, std::nullopt, ""},
      {"G4.RRR", nullptr, nullptr, std::nullopt, "fichier ou dossier introuvable"},
  };
  const std::string csv = FormatClassCsv(entries, {';', ','});
  std::vector<std::string> lines;
  // Cuts the table at each CR LF and steps over both characters. A last line without its end makes
  // find return npos and fails the test instead of looping.
  for (size_t at = 0; at < csv.size();) {
    const size_t end = csv.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(csv.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 5u);
  // Three fixed columns, four for each of the two jumps, two pKa, the concentration with its
  // uncertainty and the remark make 16 columns, so 15 separators on a line.
  EXPECT_EQ(lines[0],
            "\xEF\xBB\xBF\"Fichier\";\"Commentaire\";\"Mesures\";"
            "\"Veq1 (mL)\";\"\u00B1 Veq1 (mL)\";\"pH \u00e0 l'\u00e9quivalence 1\";"
            "\"Veq1 tangentes (mL)\";"
            "\"Veq2 (mL)\";\"\u00B1 Veq2 (mL)\";\"pH \u00e0 l'\u00e9quivalence 2\";"
            "\"Veq2 tangentes (mL)\";"
            "\"pKa1\";\"pKa2\";\"C (mol/L)\";\"\u00B1 C (mol/L)\";\"Remarque\"");
  const Jump& jump = strongAnalysis.jumps[0];
  // After the four values of the only jump come six empty fields, four for a second jump and two
  // for the pKa, and then the concentration in the same column as for the other files.
  EXPECT_EQ(lines[1], "\"G1.RRR\";\"HCl\";25;" + FixedDecimal(jump.volume, 2) + ";" +
                          FixedDecimal(jump.uncertainty, 2) + ";" + FixedDecimal(jump.ph, 2) + ";" +
                          FixedDecimal(jump.tangents.volume, 2) + ";;;;;;;0,1;0,0025;\"\"");
  // Only the whole part of the first volume is fixed; the decimals depend on how the analysis fits
  // the curve. The count of separators below checks that the line still fills the table.
  EXPECT_TRUE(lines[2].starts_with("\"G2.RRR\";\"H3PO4\";51;10,")) << lines[2];
  EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), ';'), 15);
  // A file without a jump keeps its count of measurements and has the reason in the last column,
  // where an unreadable file has its error.
  EXPECT_EQ(lines[3], "\"G3.RRR\";\"\";21;;;;;;;;;;;;;\"" + NoJumpText(flatAnalysis.noJump) + "\"");
  EXPECT_EQ(lines[4], "\"G4.RRR\";\"\";;;;;;;;;;;;;;\"fichier ou dossier introuvable\"");
}

TEST(ParseUserNumber, TakesAPointOrACommaAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // The refused texts are mostly ones that strtod would accept in full or in part: inf, nan, 0x10,
  // a leading blank, or the 1 of "1 mL". A number too large for a double, 1e999, is refused as
  // well and does not become infinity.
  for (const Case& c :
       {Case{"0,1", 0.1}, Case{"0.1", 0.1}, Case{"10", 10}, Case{"2,5e-2", 0.025}, Case{"+3", 3},
        Case{"-1", -1}, Case{"", std::nullopt}, Case{"0,1,2", std::nullopt},
        Case{"0.1,2", std::nullopt}, Case{"inf", std::nullopt}, Case{"nan", std::nullopt},
        Case{"1e999", std::nullopt}, Case{"0x10", std::nullopt}, Case{" 1", std::nullopt},
        Case{"1 mL", std::nullopt}, Case{"1-2", std::nullopt}, Case{",", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    // The comparison is exact, so "0,1" must give the very same double as the literal 0.1 and not
    // one a rounding away.
    EXPECT_EQ(ParseUserNumber(c.text), c.value);
  }
}

TEST(CommandLine, TakesTheOptionsAndAnyNumberOfFiles) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> inputs;
    std::optional<double> titrant, sample;
    int scale;
  };
  // The picture width is kept as a multiple of 800 pixels: 1600 becomes 2 and 3200 becomes 4, with
  // 1 when nothing is asked. Options may stand before or after the files, and after "--" even
  // "--taille" is the name of a file.
  const std::vector<Case> cases = {
      {{"A.RRR"}, {"A.RRR"}, std::nullopt, std::nullopt, 1},
      {{"A.RRR", "B.XLS", "vrz-2026.RRR"}, {"A.RRR", "B.XLS", "vrz-2026.RRR"}, {}, {}, 1},
      {{"--titrant", "0,1", "--prise", "10", "A.RRR"}, {"A.RRR"}, 0.1, 10.0, 1},
      {{"A.RRR", "--prise", "20.0", "--titrant", "5e-2"}, {"A.RRR"}, 0.05, 20.0, 1},
      {{"--taille", "1600", "A.RRR"}, {"A.RRR"}, {}, {}, 2},
      {{"--taille", "3200", "A.RRR", "B.RRR"}, {"A.RRR", "B.RRR"}, {}, {}, 4},
      {{"-q", "--", "-A.RRR", "--taille"}, {"-A.RRR", "--taille"}, {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const CommandLineParse parse = ParseCommandLine(c.arguments);
    ASSERT_TRUE(parse.ok) << parse.error;
    EXPECT_EQ(parse.commandLine.inputs, c.inputs);
    EXPECT_EQ(parse.commandLine.titrant, c.titrant);
    EXPECT_EQ(parse.commandLine.sample, c.sample);
    EXPECT_EQ(parse.commandLine.pictureScale, c.scale);
  }
  // Help and version need no input file, although an empty command line is an error.
  EXPECT_TRUE(ParseCommandLine({"--help"}).commandLine.help);
  EXPECT_TRUE(ParseCommandLine({"-h"}).ok);
  EXPECT_TRUE(ParseCommandLine({"--version"}).commandLine.version);
}

TEST(CommandLine, RefusesBadUsageInFrench) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // These two phrases end several of the messages below; the refused value is quoted after them
  // when there is one.
  const std::string concentration =
      "une concentration en mol/L (un nombre positif, par exemple 0,1)";
  const std::string volume = "un volume en mL (un nombre positif, par exemple 10)";
  // "-0,1" after --titrant is taken as its value and refused as a number, not as an unknown
  // option. Zero is refused because the value must be positive, and 1e9 mL because it is out of
  // range although positive. When the value is not there at all, the message stops before "pas".
  const std::vector<Case> cases = {
      {{}, "quel fichier ? (un .RRR ou un .XLS enregistr\u00e9 par vrz)"},
      {{"-x", "A.RRR"}, "option inconnue : -x"},
      {{"A.RRR", ""}, "nom de fichier vide"},
      {{"A.RRR", "--csv"}, "l'option --csv attend un chemin"},
      {{"--dossier", "", "A.RRR"}, "l'option --dossier attend un chemin"},
      {{"--titrant", "0,1", "A.RRR"},
       "--titrant sans --prise : la concentration a besoin des deux (--titrant C en mol/L, "
       "--prise V en mL)"},
      {{"--prise", "10", "A.RRR"},
       "--prise sans --titrant : la concentration a besoin des deux (--titrant C en mol/L, "
       "--prise V en mL)"},
      {{"--titrant", "-0,1", "--prise", "10", "A.RRR"},
       "l'option --titrant attend " + concentration + ", pas \u00ab -0,1 \u00bb"},
      {{"--titrant", "0", "--prise", "10", "A.RRR"},
       "l'option --titrant attend " + concentration + ", pas \u00ab 0 \u00bb"},
      {{"--titrant", "inf", "--prise", "10", "A.RRR"},
       "l'option --titrant attend " + concentration + ", pas \u00ab inf \u00bb"},
      {{"--titrant", "0,1", "--prise", "1e9", "A.RRR"},
       "l'option --prise attend " + volume + ", pas \u00ab 1e9 \u00bb"},
      {{"--titrant", "0,1", "--prise", "dix", "A.RRR"},
       "l'option --prise attend " + volume + ", pas \u00ab dix \u00bb"},
      {{"--titrant"}, "l'option --titrant attend " + concentration},
      {{"--taille", "1000", "A.RRR"},
       "l'option --taille attend une largeur en pixels : 800, 1600, 2400 ou 3200, pas "
       "\u00ab 1000 \u00bb"},
      {{"--classe", "x/y", "A.RRR", "B.RRR"},
       "--classe attend un nom sans dossier (--dossier choisit le dossier)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const CommandLineParse parse = ParseCommandLine(c.arguments);
    EXPECT_FALSE(parse.ok);
    EXPECT_EQ(parse.error, c.error);
  }
}

// Names that are one file when they are equal after "./".
bool SameAfterDot(const std::string& a, const std::string& b) {
  // PlanRun is given its comparison of names as an argument, so this one stands in for a look at
  // the disk and the planning tests need no files.
  auto plain = [](std::string name) { return name.starts_with("./") ? name.substr(2) : name; };
  return plain(a) == plain(b);
}

TEST(PlanRun, PlacesTheOutputsBesideEachInputOrWhereAsked) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<Outputs> outputs;
    std::optional<Outputs> classOutputs;
  };
  // An extension is replaced only when the last part of the path has one after its first
  // character: "essai.xls" becomes "essai.csv", but ".cache" becomes ".cache.csv" and the dot in
  // "rep.1" is left alone. The class results go to the folder of the first input unless --dossier
  // names another. Giving --svg moves only the SVG; the others keep their usual place.
  const std::vector<Case> cases = {
      {{"ESSAI.RRR"}, {{"ESSAI.csv", "ESSAI.png", "ESSAI.svg"}}, std::nullopt},
      {{"/media/cle/TP/essai.xls"},
       {{"/media/cle/TP/essai.csv", "/media/cle/TP/essai.png", "/media/cle/TP/essai.svg"}},
       std::nullopt},
      {{"rep.1/SANS"}, {{"rep.1/SANS.csv", "rep.1/SANS.png", "rep.1/SANS.svg"}}, std::nullopt},
      {{".cache"}, {{".cache.csv", ".cache.png", ".cache.svg"}}, std::nullopt},
      {{"-d", "/tmp/out/", "TP/A.RRR"},
       {{"/tmp/out/A.csv", "/tmp/out/A.png", "/tmp/out/A.svg"}},
       std::nullopt},
      {{"--csv", "t.csv", "--svg", "c.svg", "A.RRR"}, {{"t.csv", "A.png", "c.svg"}}, std::nullopt},
      {{"TP/G1.RRR", "G2.XLS"},
       {{"TP/G1.csv", "TP/G1.png", "TP/G1.svg"}, {"G2.csv", "G2.png", "G2.svg"}},
       Outputs{"TP/classe.csv", "TP/classe.png", "TP/classe.svg"}},
      {{"G1.RRR", "G2.RRR", "--dossier", "out", "--classe", "1S2"},
       {{"out/G1.csv", "out/G1.png", "out/G1.svg"}, {"out/G2.csv", "out/G2.png", "out/G2.svg"}},
       Outputs{"out/1S2.csv", "out/1S2.png", "out/1S2.svg"}},
      // Named twice: once only, and one file is no class.
      {{"G1.RRR", "./G1.RRR", "G1.RRR"}, {{"G1.csv", "G1.png", "G1.svg"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const CommandLineParse parse = ParseCommandLine(c.arguments);
    ASSERT_TRUE(parse.ok) << parse.error;
    const RunPlanResult planned = PlanRun(parse.commandLine, SameAfterDot);
    ASSERT_TRUE(planned.ok) << planned.error;
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(planned.plan.files.size(), c.outputs.size());
    for (size_t i = 0; i < c.outputs.size(); ++i) {
      EXPECT_EQ(planned.plan.files[i].outputs.csv, c.outputs[i].csv);
      EXPECT_EQ(planned.plan.files[i].outputs.png, c.outputs[i].png);
      EXPECT_EQ(planned.plan.files[i].outputs.svg, c.outputs[i].svg);
    }
    // Both sides are compared for presence first, since the block below reads the planned class
    // outputs without asking again.
    ASSERT_EQ(planned.plan.classOutputs.has_value(), c.classOutputs.has_value());
    if (c.classOutputs) {
      EXPECT_EQ(planned.plan.classOutputs->csv, c.classOutputs->csv);
      EXPECT_EQ(planned.plan.classOutputs->png, c.classOutputs->png);
      EXPECT_EQ(planned.plan.classOutputs->svg, c.classOutputs->svg);
    }
  }
  // Each repeat keeps the spelling the user typed and the name under which the file is analysed.
  // G1.RRR is named three times, which makes two repeats, and G2.RRR between them does not disturb
  // the order.
  const RunPlanResult twice = PlanRun(
      ParseCommandLine({"G1.RRR", "./G1.RRR", "G2.RRR", "G1.RRR"}).commandLine, SameAfterDot);
  ASSERT_EQ(twice.plan.repeats.size(), 2u);
  EXPECT_EQ(twice.plan.repeats[0].input, "./G1.RRR");
  EXPECT_EQ(twice.plan.repeats[0].first, "G1.RRR");
  EXPECT_EQ(twice.plan.repeats[1].input, "G1.RRR");
}

TEST(PlanRun, RefusesOutputsThatWouldLandOnAnInputOrOnEachOther) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // An extension is lost when the output names are made, so ESSAI.RRR and ESSAI.XLS both lead to
  // ESSAI.csv, and --dossier brings together files of the same name from different folders. The
  // name of the class can collide in the same way, which is why that message points to --classe.
  const std::vector<Case> cases = {
      {{"--csv", "A.png", "A.RRR"},
       "le tableau et les deux images doivent aller dans trois fichiers diff\u00e9rents"},
      {{"--svg", "A.RRR", "A.RRR"},
       "le fichier A.RRR serait remplac\u00e9 par un r\u00e9sultat de A.RRR"},
      {{"A.csv"}, "le fichier A.csv serait remplac\u00e9 par un r\u00e9sultat de A.csv"},
      {{"ESSAI.RRR", "ESSAI.XLS"},
       "ESSAI.csv recevrait un r\u00e9sultat de ESSAI.RRR et un r\u00e9sultat de ESSAI.XLS"},
      {{"TP/A.RRR", "B/A.RRR", "-d", "out"},
       "out/A.csv recevrait un r\u00e9sultat de TP/A.RRR et un r\u00e9sultat de B/A.RRR"},
      {{"classe.RRR", "B.RRR"},
       "classe.csv recevrait un r\u00e9sultat de classe.RRR et un r\u00e9sultat de la classe "
       "(--classe donne un autre nom aux r\u00e9sultats de la classe)"},
      {{"A.RRR", "B.RRR", "--classe", "A"},
       "A.csv recevrait un r\u00e9sultat de A.RRR et un r\u00e9sultat de la classe (--classe "
       "donne un autre nom aux r\u00e9sultats de la classe)"},
      {{"--csv", "t.csv", "A.RRR", "B.RRR"},
       "--csv, --png et --svg ne valent que pour un seul fichier (--dossier place les "
       "r\u00e9sultats de plusieurs)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const CommandLineParse parse = ParseCommandLine(c.arguments);
    // These command lines are well formed, so the parser must accept them. The refusal belongs to
    // PlanRun, which is the first to know where the results would go.
    ASSERT_TRUE(parse.ok) << parse.error;
    const RunPlanResult planned = PlanRun(parse.commandLine, SameAfterDot);
    EXPECT_FALSE(planned.ok);
    EXPECT_EQ(planned.error, c.error);
  }
}

// ---------------------------------------------------------------------------
// The picture.

size_t CountInk(const std::vector<Ink>& pixels, Ink ink, int x0, int x1, int y0 = 0,
                int y1 = kPictureHeight - 1, int width = kPictureWidth) {
  // Both ends of the ranges are included, and the caller must keep them inside the picture, as the
  // index is not checked. The pixels lie row after row, so `width` has to be the real width of the
  // picture: with another one the count would be taken along slanted rows.
  size_t count = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      count +=
          pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] ==
          ink;
    }
  }
  return count;
}

// Whether `ink` is within a pixel of `at`.
bool InkNear(const std::vector<Ink>& pixels, Ink ink, PicturePoint at) {
  // Looks at the 3 by 3 square around the rounded point, which allows for rounding in the drawing.
  // The point must be at least one pixel away from the edges.
  const int x = static_cast<int>(std::lround(at.x));
  const int y = static_cast<int>(std::lround(at.y));
  return CountInk(pixels, ink, x - 1, x + 1, y - 1, y + 1) > 0;
}

// The computed titrations the picture is tried on.
struct Curve {
  const char* what;
  Points points;
};
// One, two or three pKa, rising and falling curves and different volume steps put the labels and
// the dashed lines in different places, so the layout is tried on more than one arrangement.
std::vector<Curve> Curves() {
  return {
      {"HCl", Titration(BenchVolumes(0), MeterModel::TitrationPh)},
      {"acide \u00e9thano\u00efque",
       Titration(BenchVolumes(0.1), [](double v) { return WeakAcidPh(v, 4.76); })},
      {"ammoniac", Titration(BenchVolumes(0), [](double v) { return WeakBasePh(v, 9.25); })},
      {"H3PO4", Titration(RegularVolumes(25, 0.5),
                          [](double v) {
                            return AcidByBasePh(v, {2.15, 7.2});
                          })},
      {"acide faible pKa 8",
       Titration(RegularVolumes(20, 0.5), [](double v) { return AcidByBasePh(v, {8}); })},
      {"acide citrique", Titration(RegularVolumes(35, 0.5),
                                   [](double v) {
                                     return AcidByBasePh(v, {3.1, 4.8, 6.4});
                                   })},
  };
}

// Keeps what the layout must keep apart: the texts' boxes and the dashed
// lines.
class RecordingCanvas final : public Canvas {
 public:
  // Solid lines are let through without a record, because axes and curves may pass near a text;
  // only dashed lines have to keep clear of it.
  void Line(PicturePoint from, PicturePoint to, Ink, int, Stroke stroke) override {
    if (stroke == Stroke::kDashed) dashes.push_back({from, to});
  }
  void Polyline(const std::vector<PicturePoint>&, Ink, int) override {}
  void Cross(PicturePoint, Ink) override {}
  void Ring(PicturePoint, Ink) override {}
  void Dot(PicturePoint, Ink) override {}
  void Box(PicturePoint, Ink) override {}
  void Text(PicturePoint at, std::string_view text, Ink, TextSize size, Anchor anchor) override {
    // Keeps the area the text covers, worked out from its size and its anchor, and not just the
    // point it was placed at.
    boxes.push_back(TextBox(at, text, size, anchor));
  }
  std::vector<std::pair<PicturePoint, PicturePoint>> dashes;
  std::vector<PictureBox> boxes;
};

TEST(CurvePicture, NoDashedLinePixelFallsInAText) {
  for (const Curve& curve : Curves()) {
    SCOPED_TRACE(curve.what);
    const TitrationFile file = FileOf(curve.points, curve.what);
    const CurveAnalysis analysis = AnalyseCurve(file.points);
    // Without a jump there would be no equivalence line to check, and the test would pass on an
    // empty drawing.
    ASSERT_FALSE(analysis.jumps.empty());
    RecordingCanvas canvas;
    const PictureLayout layout = DrawCurve(canvas, file, analysis);
    // One label for each jump and one for each pKa whose half-equivalence was measured; the others
    // are left out of the count.
    EXPECT_EQ(layout.labels.size(),
              analysis.jumps.size() +
                  static_cast<size_t>(std::count_if(analysis.pkas.begin(), analysis.pkas.end(),
                                                    [](const auto& h) { return h.measured; })));
    ASSERT_FALSE(canvas.dashes.empty());
    // Every pixel of each dashed line (they run upright or level).
    size_t crossed = 0;
    for (const auto& [from, to] : canvas.dashes) {
      // On an upright or level line the longer side is the number of pixel steps, so the walk
      // below visits each pixel. A slanted line would need another walk, hence the assertion.
      ASSERT_TRUE(from.x == to.x || from.y == to.y);
      const int steps = static_cast<int>(
          std::lround(std::max(std::fabs(to.x - from.x), std::fabs(to.y - from.y))));
      for (int i = 0; i <= steps; ++i) {
        // A line of zero length has no step to divide by and is checked as a single point.
        const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
        const double x = std::round(from.x + t * (to.x - from.x));
        const double y = std::round(from.y + t * (to.y - from.y));
        for (const PictureBox& box : canvas.boxes) {
          // The edges belong to the box, so a dash that only touches a text counts as well. The
          // comparison adds 1 for each pixel and box that meet.
          crossed += x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
        }
      }
    }
    EXPECT_EQ(crossed, 0u);
    // The labels stay in the plot and apart.
    for (size_t i = 0; i < layout.labels.size(); ++i) {
      const PictureBox& a = layout.labels[i];
      EXPECT_GE(a.left, kPlotLeft);
      EXPECT_LE(a.right, kPlotRight);
      for (size_t j = 0; j < i; ++j) {
        const PictureBox& b = layout.labels[j];
        // Two boxes overlap only when they meet both across and down, which is what the four
        // comparisons say. Taking j below i tries each pair once and never a box with itself.
        EXPECT_FALSE(a.left <= b.right && b.left <= a.right && a.top <= b.bottom &&
                     b.top <= a.bottom)
            << i << " over " << j;
      }
    }
  }
}

TEST(CurvePicture, TheTangentsThePkaAndTheEquivalenceStandWhereTheyAre) {
  const TitrationFile weak =
      FileOf(Titration(BenchVolumes(0), [](double v) { return WeakAcidPh(v, 4.76); }));
  const CurveAnalysis analysis = AnalyseCurve(weak.points);
  ASSERT_EQ(analysis.jumps.size(), 1u);
  const Jump& jump = analysis.jumps[0];
  ASSERT_TRUE(jump.tangents.found);
  ASSERT_EQ(analysis.pkas.size(), 1u);
  ASSERT_TRUE(analysis.pkas[0].measured);
  const std::vector<Ink> pixels = CurvePixels(weak, analysis);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kPictureWidth) * kPictureHeight);
  // The frame holds the scales used for the picture, so `at` turns a volume and a pH into the
  // pixel where the drawing must have put them.
  const CurveFrame frame = FrameFor(weak, analysis);
  auto at = [&](double v, double ph) {
    return PicturePoint{frame.volume.Unit(v), frame.ph.Unit(ph)};
  };
  // Each tangent, past the point where it touches, stands on its line.
  const double lo = std::min(jump.tangents.before.volume, jump.tangents.after.volume);
  // The two outer tangents can come in either order, so the smaller and larger volumes are sorted
  // out first. The walk goes 5% beyond both, in steps of a twentieth, which makes about 23 places
  // on each line.
  const double hi = std::max(jump.tangents.before.volume, jump.tangents.after.volume);
  for (const TangentLine& line :
       {jump.tangents.before, jump.tangents.after, jump.tangents.middle}) {
    size_t checked = 0;
    for (double v = lo - 0.05 * (hi - lo); v <= hi + 0.05 * (hi - lo); v += 0.05 * (hi - lo)) {
      const PicturePoint p = at(v, line.ph + line.slope * (v - line.volume));
      // Where the curve (drawn over it) is not, inside the plot.
      if (p.y < frame.ph.to + 2 || p.y > kPlotBottom - 2) continue;
      // A place less than 8 pixels from the curve proves nothing, since the curve's own ink may
      // hide the tangent there.
      if (std::fabs(p.y - at(v, PhAtVolume(weak.points, v)).y) < 8) continue;
      SCOPED_TRACE(std::to_string(v) + " mL");
      EXPECT_TRUE(InkNear(pixels, Ink::kTangent, p));
      ++checked;
    }
    // Places can be left out by the two tests above, so a minimum is asked for; otherwise a
    // tangent hidden everywhere would pass unseen.
    EXPECT_GT(checked, 5u);
  }
  // The pKa's ring around its point and its dashed line down to the axis.
  const PicturePoint half = at(analysis.pkas[0].volume, analysis.pkas[0].pka);
  // The ring is looked for 5 pixels to the left and to the right of the point, because its centre
  // is not filled with its own ink.
  EXPECT_TRUE(InkNear(pixels, Ink::kHalf, {half.x + 5, half.y}));
  EXPECT_TRUE(InkNear(pixels, Ink::kHalf, {half.x - 5, half.y}));
  const int x = static_cast<int>(std::lround(half.x));
  // Starts 8 pixels lower, so that the ring does not count as part of the dashed line.
  const int below = static_cast<int>(std::lround(half.y)) + 8;
  // A dashed line leaves gaps, so a third of the column is enough, while a few stray pixels are
  // not.
  EXPECT_GT(CountInk(pixels, Ink::kHalf, x, x, below, static_cast<int>(kPlotBottom) - 1),
            (kPlotBottom - below) / 3);
  // The equivalence's dashed line stands at its volume, and nowhere else.
  const PicturePoint e = at(jump.volume, jump.ph);
  const int ex = static_cast<int>(std::lround(e.x));
  EXPECT_GT(CountInk(pixels, Ink::kEquivalence, ex, ex, static_cast<int>(e.y) + 8,
                     static_cast<int>(kPlotBottom) - 1),
            (kPlotBottom - e.y) / 3);
  // Begins 8 columns to the right of the line, clear of its thickness, and covers the plot from
  // there to its right edge: a second line drawn for this single jump would show.
  EXPECT_EQ(CountInk(pixels, Ink::kEquivalence, ex + 8, static_cast<int>(kPlotRight) - 1,
                     static_cast<int>(e.y) + 8, static_cast<int>(kPlotBottom) - 1),
            0u);
}

TEST(CurvePicture, SaysEachJumpThePkaAndTheDerivativesUnit) {
  // The comment holds the characters that XML reserves. Written as they are, they would break the
  // SVG, so the text must appear with &lt;, &gt; and &amp;.
  const TitrationFile file = FileOf(Titration(RegularVolumes(25, 0.5),
                                              [](double v) {
                                                return AcidByBasePh(v, {2.15, 7.2});
                                              }),
                                    "H3PO4 <0,1> & NaOH");
  const CurveAnalysis analysis = AnalyseCurve(file.points);
  ASSERT_EQ(analysis.jumps.size(), 2u);
  const std::string svg = CurveSvg(file, analysis);
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_NE(svg.find(">H3PO4 &lt;0,1&gt; &amp; NaOH</text>"), std::string::npos);
  for (size_t i = 0; i < 2; ++i) {
    const Jump& jump = analysis.jumps[i];
    // With two jumps the labels carry a number, E1 and E2, and each is searched with its closing
    // tag, so nothing may follow the pH.
    EXPECT_NE(svg.find(">E" + std::to_string(i + 1) + " : V = " + FixedDecimal(jump.volume, 2) +
                       " \u00b1 " + FixedDecimal(jump.uncertainty, 2) +
                       " mL ; pH = " + FixedDecimal(jump.ph, 2) + "</text>"),
              std::string::npos)
        << i;
  }
  for (const HalfEquivalence& half : analysis.pkas) {
    // A half-equivalence that was not measured has another text, which the test of a late first
    // point checks.
    if (!half.measured) continue;
    EXPECT_NE(svg.find(">pKa" + std::to_string(half.index) + " = " + FixedDecimal(half.pka, 2)),
              std::string::npos)
        << half.index;
  }
  // "mL" with a raised "-1": the font has no superscript minus.
  EXPECT_NE(svg.find(">dpH/dV (mL</text>"), std::string::npos);
  EXPECT_NE(svg.find(">-1</text>"), std::string::npos);
  EXPECT_NE(svg.find(">tangentes</text>"), std::string::npos);
  EXPECT_NE(svg.find(">demi-\u00e9quivalence</text>"), std::string::npos);
}

TEST(CurvePicture, WithoutAJumpTheReasonIsOnThePicture) {
  // The pH goes from 7 to 7.2 over 20 mL, a steady slope with nothing that stands out as a jump.
  const TitrationFile flat =
      FileOf(Titration(RegularVolumes(20, 1), [](double v) { return 7 + 0.01 * v; }));
  const CurveAnalysis analysis = AnalyseCurve(flat.points);
  ASSERT_TRUE(analysis.jumps.empty());
  const std::string reason = NoJumpText(analysis.noJump);
  const std::string svg = CurveSvg(flat, analysis);
  // Its first words, the rest on the lines below.
  EXPECT_NE(svg.find(">" + reason.substr(0, 30)), std::string::npos) << reason;
  EXPECT_EQ(svg.find(">E : "), std::string::npos);
  EXPECT_EQ(svg.find("pKa"), std::string::npos);
  const std::vector<Ink> pixels = CurvePixels(flat, analysis);
  // The warning must stand in the top 71 rows, above the curve, with enough ink to be a text and
  // not a speck.
  EXPECT_GT(CountInk(pixels, Ink::kWarning, 0, kPictureWidth - 1, 0, 70), 100u);
  EXPECT_EQ(CountInk(pixels, Ink::kEquivalence, 0, kPictureWidth - 1), 0u);
}

TEST(CurvePicture, APkaBeforeTheFirstPointIsSaidInsteadOfMarked) {
  // The pupil began at 6 mL: the half-equivalence, 5 mL, was not measured.
  std::vector<double> volumes;
  // Dropping the points below 6 mL leaves the jump at 10 mL as it was, so the analysis still knows
  // that the half-equivalence is at 5 mL but has no reading there.
  for (const double v : BenchVolumes(0)) {
    if (v >= 6) volumes.push_back(v);
  }
  const TitrationFile late =
      FileOf(Titration(volumes, [](double v) { return WeakAcidPh(v, 4.76); }));
  const CurveAnalysis analysis = AnalyseCurve(late.points);
  ASSERT_EQ(analysis.jumps.size(), 1u);
  ASSERT_EQ(analysis.pkas.size(), 1u);
  ASSERT_FALSE(analysis.pkas[0].measured);
  const std::string svg = CurveSvg(late, analysis);
  EXPECT_NE(
      svg.find(">pKa : demi-\u00e9quivalence (V = " + FixedDecimal(analysis.pkas[0].volume, 2) +
               " mL) avant la premi\u00e8re mesure</text>"),
      std::string::npos);
  // Neither a value nor a mark may be drawn: a pKa read outside the measurements would look like a
  // result.
  EXPECT_EQ(svg.find(">pKa = "), std::string::npos);
  EXPECT_EQ(CountInk(CurvePixels(late, analysis), Ink::kHalf, 0, kPictureWidth - 1), 0u);
}

TEST(CurvePicture, ExtremeValuesDrawWithoutLeavingThePicture) {
  // The first list has a step of 1e-300 mL, so a slope reaches 1e306, close to the largest double.
  // One point, or the same point four times, leaves both axes without any range to scale by. The
  // second list spans the largest values the parser lets through.
  for (const Points& points :
       {Points{{0, 0}, {1e-300, 1e6}, {1, -1e6}, {1e6, 3}}, Points{{-1e6, 1e6}, {1e6, -1e6}},
        Points{{5, 7}}, Points{{0, 1}, {0, 1}, {0, 1}, {0, 1}}, Points{{0, 1}, {1e-300, 14}}}) {
    // 255 bytes is the longest comment a file can hold, so the title is at its widest as well.
    TitrationFile file = FileOf(points, std::string(255, '\xDB'));
    const CurveAnalysis analysis = AnalyseCurve(points);
    EXPECT_EQ(CurvePixels(file, analysis).size(),
              static_cast<size_t>(kPictureWidth) * kPictureHeight);
    // A coordinate that is not a number would be printed as "nan", which no SVG reader can place.
    EXPECT_EQ(CurveSvg(file, analysis).find("nan"), std::string::npos);
    EXPECT_FALSE(CurvePng(file, analysis).empty());
  }
}

TEST(CurvePicture, PngIsIndexedAtTheSizeAsked) {
  const TitrationFile file = FileOf(Titration(BenchVolumes(0), MeterModel::TitrationPh));
  const CurveAnalysis analysis = AnalyseCurve(file.points);
  struct Case {
    int scale;
    std::string size;  // IHDR width and height
  };
  // The length of 8 is given because the strings begin with NUL bytes, and a plain literal would
  // be empty. PNG stores the width and then the height, four bytes each, highest byte first.
  for (const Case& c : {Case{1, std::string("\0\0\x03\x20\0\0\x02\x58", 8)},
                        Case{2, std::string("\0\0\x06\x40\0\0\x04\xB0", 8)}}) {
    const std::string png = CurvePng(file, analysis, c.scale);
    // The signature takes 8 bytes and the IHDR chunk 25, so a file of 33 bytes would hold no
    // image. In it the chunk's name stands at byte 12, the width and height at 16 and the colour
    // type at 25.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(png.substr(16, 8), c.size);
    EXPECT_EQ(png[25], 3) << "colour type: palette";
  }
  // At twice the size, the same picture: each pixel a square of four.
  const std::vector<Ink> small = CurvePixels(file, analysis, 1);
  const std::vector<Ink> large = CurvePixels(file, analysis, 2);
  ASSERT_EQ(large.size(), 4 * small.size());
  // An area grows four times when both sides double, while a line that kept its thickness would
  // only grow twice. The bounds therefore refuse lines that stay thin, and leave room for the
  // rounding of widths and dashes.
  for (const Ink ink : {Ink::kCurve, Ink::kDerivative, Ink::kEquivalence, Ink::kTangent}) {
    const double ratio = static_cast<double>(std::count(large.begin(), large.end(), ink)) /
                         static_cast<double>(std::count(small.begin(), small.end(), ink));
    EXPECT_GT(ratio, 2.5) << static_cast<int>(ink);
    EXPECT_LT(ratio, 4.5) << static_cast<int>(ink);
  }
  const std::string svg = CurveSvg(file, analysis, 2);
  // Only the outer size doubles. The viewBox stays at 800 by 600, so the coordinates inside are
  // the same at any scale.
  EXPECT_NE(svg.find("width=\"1600\" height=\"1200\" viewBox=\"0 0 800 600\""), std::string::npos);
}

TEST(ClassPicture, EveryCurveInItsColourWithItsNameInTheLegend) {
  const TitrationFile strong = FileOf(Titration(BenchVolumes(0), MeterModel::TitrationPh));
  const TitrationFile weak =
      FileOf(Titration(BenchVolumes(0.2), [](double v) { return WeakAcidPh(v, 4.76); }));
  const CurveAnalysis strongAnalysis = AnalyseCurve(strong.points);
  const CurveAnalysis weakAnalysis = AnalyseCurve(weak.points);
  // A class curve only points to its file and analysis, which must stay alive until the pictures
  // are made.
  const std::vector<ClassCurve> curves = {{"GROUPE1.RRR", &strong, &strongAnalysis},
                                          {"GROUPE2.XLS", &weak, &weakAnalysis}};
  const std::vector<Ink> pixels = ClassPixels(curves);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kClassPictureWidth) * kClassPictureHeight);
  for (size_t i = 0; i < 2; ++i) {
    // The width is passed because CountInk otherwise assumes the rows of a single curve's picture.
    EXPECT_GT(CountInk(pixels, ClassInk(i), 0, kClassPictureWidth - 1, 0, kClassPictureHeight - 1,
                       kClassPictureWidth),
              400u)
        << i;
  }
  EXPECT_NE(ClassInk(0), ClassInk(1));
  // The colours come round again after the last one, so a class with more files than colours still
  // has an ink for each curve.
  EXPECT_EQ(ClassInk(0), ClassInk(kClassColourCount));
  const std::string svg = ClassSvg(curves);
  // The legend gives the name of the file and the volume of its first jump, with two decimals.
  EXPECT_NE(
      svg.find(">GROUPE1.RRR : " + FixedDecimal(strongAnalysis.jumps[0].volume, 2) + "</text>"),
      std::string::npos);
  EXPECT_NE(svg.find(">GROUPE2.XLS : " + FixedDecimal(weakAnalysis.jumps[0].volume, 2) + "</text>"),
            std::string::npos);
  EXPECT_FALSE(ClassPng(curves).empty());
}

// ---------------------------------------------------------------------------
// The command, run as a teacher would.

struct CommandRun {
  // The same -1 that Spawn returns when the command could not be started, so it cannot be taken
  // for an exit status.
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program and waits for its end. It returns the exit status, 128 plus the signal number if
// a signal ended it, or -1 if it did not start. The first word of `command` must be a path, as
// posix_spawn does not search PATH. The environment is a copy because the child is given pointers
// into its strings.
int Spawn(const std::vector<std::string>& command, std::vector<std::string> environment,
          const std::string& directory, const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // With /dev/null as its input, a command that tried to read from the terminal would get the end
  // of file and not hang the test.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The actions run in the order they were added, so the output files are opened before the change
  // of directory. An empty name leaves the child where the test runs.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char*> env;
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  std::vector<char*> argv;
  // The interface asks for char* for historical reasons in C but does not write to the arguments,
  // so the cast changes nothing. Both arrays must end with a null pointer.
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int result = -1;
  pid_t pid = -1;
  // The child sees only the variables listed in `env`. The locale of the machine that runs the
  // tests thus has no effect on the result.
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The convention of the shells: a child ended by signal 11 gives 139, which no test mistakes
    // for the statuses 0, 1 and 2 of the command.
    result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

class CourbeCommandTest : public SavedFileTest {
 protected:
  // The locales the CSV is tried in, made once with localedef (the system
  // may have none of them), for the tests that look at the CSV's style.
  static void MakeLocales() {
    // A filled path means the locales were already tried, by this test or an earlier one. If the
    // directory could not be made, the path stays empty and the next call tries again.
    if (!locales_.empty()) return;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vrz-courbe-locales-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    locales_ = pattern;
    for (const char* name : {"fr_FR", "de_DE", "en_US"}) {
      const std::string log = (locales_ / "log").string();
      if (Spawn({"/usr/bin/localedef", "-i", name, "-f", "UTF-8",
                 (locales_ / (std::string(name) + ".UTF-8")).string()},
                {"PATH=/usr/bin:/bin"}, "", log, log) != 0) {
        // What a failed run may have left behind is removed, because HasLocale only looks whether
        // the path exists.
        std::filesystem::remove_all(locales_ / (std::string(name) + ".UTF-8"));
      }
    }
  }
  // The locales are shared by the tests of the suite, so they go after the last one and not in
  // TearDown.
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!locales_.empty()) std::filesystem::remove_all(locales_, ignored);
  }
  static bool HasLocale(const std::string& name) {
    // Asking for a locale is what makes them, so a test calls this before RunCourbe, which adds
    // LOCPATH only when the directory is there.
    MakeLocales();
    return !locales_.empty() && std::filesystem::exists(locales_ / name);
  }

  void SetUp() override {
    SavedFileTest::SetUp();
    // The captured streams have a directory of their own, apart from the drive, so Names() does
    // not list them among the results of the command. mkdtemp writes the final name over the X's,
    // hence a string that can be changed.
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
  // the given locale variables (the generated locales on LOCPATH).
  CommandRun RunCourbe(std::vector<std::string> arguments,
                       std::vector<std::string> locale = {"LANG=C.UTF-8"}) {
    // The built program is named by its full path, since the child starts in another directory.
    std::vector<std::string> command = {std::string(VRZ_BINARY_DIR) + "/vrz-courbe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    locale.push_back("PATH=/usr/bin:/bin");
    if (!locales_.empty()) locale.push_back("LOCPATH=" + locales_.string());
    CommandRun run;
    // The command runs inside the drive's directory, so tests give bare names and find the results
    // beside the inputs. Both stream files are emptied and used again by each run, which is why
    // they are read into the result at once.
    run.status = Spawn(command, locale, directory_.string(), (streams_ / "out").string(),
                       (streams_ / "err").string());
    run.out = ReadAll(streams_ / "out");
    run.err = ReadAll(streams_ / "err");
    return run;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      // Only the names are kept, so the expected lists do not depend on the temporary path.
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path streams_;
  // Static because it outlives the single tests; empty as long as no locale was asked for.
  static std::filesystem::path locales_;
};

std::filesystem::path CourbeCommandTest::locales_;

TEST_F(CourbeCommandTest, ASavedTitrationGivesItsEquivalenceATableAndTwoPictures) {
  Save("SIMUL.RRR", true, "HCl par NaOH", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  const CommandRun run = RunCourbe({"SIMUL.RRR", "--titrant", "0,1", "--prise", "10"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A successful run must leave the error stream empty, so a warning would fail here.
  EXPECT_EQ(run.err, "");
  // The text stops after the volume, because the uncertainty that follows depends on the analysis.
  EXPECT_TRUE(
      run.out.starts_with("SIMUL.RRR : 25 mesures (fichier REGRESSI), \u00ab HCl par NaOH \u00bb\n"
                          "\u00c9quivalence 1 : V = 10,00 mL"))
      << run.out;
  // The titrant at 0.1 mol/L, 10.00 mL of it and a sample of 10 mL give 0.1 * 10 / 10 = 0.1 mol/L.
  EXPECT_NE(run.out.find("\nConcentration : C = 0,1"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("\u00c9crits : SIMUL.csv, SIMUL.png, SIMUL.svg\n")) << run.out;
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"SIMUL.RRR", "SIMUL.csv", "SIMUL.png", "SIMUL.svg"}));
  EXPECT_TRUE(Contents("SIMUL.png").starts_with("\x89PNG"));
  EXPECT_TRUE(Contents("SIMUL.csv").starts_with("\xEF\xBB\xBF\"HCl par NaOH\"\r\n\"V (mL)\""));
}

TEST_F(CourbeCommandTest, TheCsvTakesTheDecimalMarkOfTheLocaleThatGovernsNumbers) {
  Save("SIMUL.RRR", true, "HCl", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  struct Case {
    std::vector<std::string> locale;
    const char* needs;  // the locale that must have been made, or ""
    std::string line;   // the second point's line
  };
  // The point at 1 mL with its ten significant digits. The line pins both the separator and the
  // decimal mark, so a mix of the two styles would not match.
  const std::string comma = "\r\n1;1,087150176;";
  const std::string point = "\r\n1,1.087150176,";
  // The usual order of the variables is tried: LC_ALL wins over LC_NUMERIC, which wins over LANG.
  // The number format follows the winner even when the language is another, and a locale that
  // cannot be loaded gives a point.
  for (const Case& c : std::vector<Case>{
           {{"LANG=fr_FR.UTF-8"}, "fr_FR.UTF-8", comma},
           {{"LANG=de_DE.UTF-8"}, "de_DE.UTF-8", comma},
           {{"LANG=en_US.UTF-8"}, "en_US.UTF-8", point},
           {{"LANG=en_US.UTF-8", "LC_NUMERIC=de_DE.UTF-8"}, "de_DE.UTF-8", comma},
           {{"LANG=de_DE.UTF-8", "LC_NUMERIC=en_US.UTF-8"}, "en_US.UTF-8", point},
           {{"LANG=fr_FR.UTF-8", "LC_ALL=C"}, "", point},
           {{"LANG=fr_FR.UTF-8", "LC_NUMERIC=C.UTF-8"}, "", point},
           {{"LANG=xx_YY.UTF-8"}, "", point},  // not installed: a point
           {{}, "", point},
       }) {
    // The last case has no variable at all, and back() on an empty list is not allowed, hence the
    // dash.
    SCOPED_TRACE(c.locale.empty() ? "-" : c.locale.back());
    // A locale that cannot be made counts as a failure, so the case does not drop out unnoticed,
    // but the loop goes on with the others.
    if (*c.needs != '\0' && !HasLocale(c.needs)) {
      ADD_FAILURE() << c.needs << " could not be made with localedef";
      continue;
    }
    // Each pass writes over the CSV of the pass before, so the status is asserted first: after a
    // failed run the old table would be read.
    const CommandRun run = RunCourbe({"-q", "SIMUL.RRR"}, c.locale);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(Contents("SIMUL.csv").find(c.line), std::string::npos) << Contents("SIMUL.csv");
  }
}

TEST_F(CourbeCommandTest, ABadFileWritesNothingAndSaysWhyInFrench) {
  Put("NOTES.RRR", "Courses : pain, lait\r\n");
  Put("VIDE.XLS", "");
  Put("COUPE.RRR", kRegressiHeader + "essai\r\n" + kPoint + " 2.0");
  // A pH of 48.2 is well formed for the parser, so this file gets as far as the analysis and is
  // refused there.
  Save("GLISSE.RRR", true, "pH 48,2", {{0, 3}, {1, 4}, {2, 48.2}, {3, 9}});
  std::filesystem::create_directory(PathOf("DOSSIER.RRR"));
  // A pipe that nobody writes to: opening it for reading in the usual way would wait without end,
  // so the command has to find out what it is before it reads.
  ASSERT_EQ(::mkfifo(PathOf("TUBE.RRR").c_str(), 0600), 0);
  struct Case {
    std::string input;
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{
           {"NOTES.RRR", "ce n'est pas un titrage enregistr\u00e9 par vrz"},
           {"VIDE.XLS", "le fichier est vide"},
           {"COUPE.RRR", "fichier coup\u00e9 : la ligne 8 n'a pas de fin de ligne"},
           {"GLISSE.RRR", AnalyseCurve({{0, 3}, {1, 4}, {2, 48.2}, {3, 9}}).cleaned.refusal},
           {"DOSSIER.RRR", "c'est un dossier, pas un fichier"},
           {"TUBE.RRR", "c'est un p\u00e9riph\u00e9rique ou un tube, pas un fichier"},
           {"/dev/null", "c'est un p\u00e9riph\u00e9rique ou un tube, pas un fichier"},
           {"ABSENT.RRR", "fichier ou dossier introuvable"}}) {
    SCOPED_TRACE(c.input);
    const CommandRun run = RunCourbe({c.input});
    EXPECT_EQ(run.status, 1);
    // Only the start is compared, since some reasons go on with more detail. The end of the
    // message is checked on the next line.
    EXPECT_TRUE(run.err.starts_with("vrz-courbe : " + c.input + " : " + c.reason)) << run.err;
    EXPECT_TRUE(run.err.ends_with(".\nRien n'a \u00e9t\u00e9 \u00e9crit.\n")) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // The inputs are all still there and nothing has joined them, not even a file under a temporary
  // name.
  EXPECT_EQ(Names(), (std::vector<std::string>{"COUPE.RRR", "DOSSIER.RRR", "GLISSE.RRR",
                                               "NOTES.RRR", "TUBE.RRR", "VIDE.XLS"}));
}

TEST_F(CourbeCommandTest, AReadOnlyOutputIsNeverReplacedAndNothingIsWritten) {
  Save("A.RRR", true, "x", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  Save("B.RRR", true, "y", Titration(BenchVolumes(0.2), MeterModel::TitrationPh));
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> readOnly;
  };
  // One read-only file stops the whole run: with B.svg protected, A gets no results either, and
  // the picture of the class counts as much as those of the files.
  for (const Case& c : std::vector<Case>{
           {{"A.RRR"}, {"A.csv"}},
           {{"A.RRR"}, {"A.png", "A.svg"}},
           {{"A.RRR", "B.RRR"}, {"B.svg"}},
           {{"A.RRR", "B.RRR"}, {"classe.png"}},
       }) {
    SCOPED_TRACE(c.readOnly.front());
    std::string expected;
    for (const std::string& name : c.readOnly) {
      Put(name, "ancien " + name);
      // Sets exactly these two permissions and so takes away the write permission, also from the
      // owner.
      std::filesystem::permissions(
          PathOf(name), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
      // One line for each protected file, in the order CSV, PNG, SVG, so the user learns of them
      // all in one run.
      expected +=
          "vrz-courbe : " + name + " : fichier en lecture seule, il n'est jamais remplac\u00e9.\n";
    }
    const CommandRun run = RunCourbe(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, expected + "Rien n'a \u00e9t\u00e9 \u00e9crit.\n");
    EXPECT_EQ(run.out, "");
    std::vector<std::string> names = {"A.RRR", "B.RRR"};
    names.insert(names.end(), c.readOnly.begin(), c.readOnly.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Names(), names);
    for (const std::string& name : c.readOnly) {
      EXPECT_EQ(Contents(name), "ancien " + name);
      // Clears the way for the next case, which protects other files. On POSIX the directory's
      // permissions decide about a removal, so the file's own do not stand in the way.
      std::filesystem::remove(PathOf(name));
    }
  }
  // A writable one is replaced, as vrz replaces its own files.
  Put("A.csv", "ancien");
  const CommandRun run = RunCourbe({"-q", "A.RRR"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contents("A.csv").starts_with("\xEF\xBB\xBF\"x\""));
}

TEST_F(CourbeCommandTest, AnOutputThatCannotBeWrittenLeavesNoneOfThem) {
  Save("A.RRR", true, "x", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  // A folder with the name of the last output: the CSV and the PNG could have been written, and
  // yet neither may stay.
  std::filesystem::create_directory(PathOf("A.svg"));
  CommandRun run = RunCourbe({"A.RRR"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vrz-courbe : A.svg : c'est un dossier, pas un fichier (l'option --dossier \u00e9crit "
            "ailleurs).\n"
            "Rien n'a \u00e9t\u00e9 \u00e9crit.\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.RRR", "A.svg"}));
  // Frees the name again, so that the next run fails on the PNG alone.
  std::filesystem::remove(PathOf("A.svg"));
  // The PNG fails after the CSV went to its temporary name: that one goes too.
  run = RunCourbe({"A.RRR", "--png", "absent/A.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vrz-courbe : absent/A.png : fichier ou dossier introuvable (l'option --dossier "
            "\u00e9crit ailleurs).\n"
            "Rien n'a \u00e9t\u00e9 \u00e9crit.\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.RRR"}));
  // A folder that is not there: said once, before anything is read.
  Save("B.RRR", true, "y", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  // With two files, a folder that does not exist would otherwise give the same error once for each
  // of them and once for the class.
  run = RunCourbe({"A.RRR", "B.RRR", "--dossier", "absent"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vrz-courbe : absent : ce dossier n'existe pas ; cr\u00e9ez-le ou nommez-en un autre "
            "avec --dossier.\nRien n'a \u00e9t\u00e9 \u00e9crit.\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.RRR", "B.RRR"}));
}

TEST_F(CourbeCommandTest, AClassIsAnalysedFileByFileEvenWithAnUnreadableOne) {
  Save("G1.RRR", true, "HCl", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  Save("G2.XLS", false, "CH3COOH",
       Titration(BenchVolumes(0.3), [](double v) { return WeakAcidPh(v, 4.76); }));
  Put("G3.RRR", "pas un titrage\r\n");
  // Must come before the run: it makes the locale and so has LOCPATH passed on. The table below is
  // expected with semicolons and decimal commas.
  ASSERT_TRUE(HasLocale("fr_FR.UTF-8"));
  const CommandRun run =
      RunCourbe({"G1.RRR", "G2.XLS", "G3.RRR", "./G1.RRR", "--titrant", "0.1", "--prise", "10"},
                {"LANG=fr_FR.UTF-8"});
  // One unreadable file is enough for status 1, although the results of the others and of the
  // class are written.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("./G1.RRR : m\u00eame fichier que G1.RRR, analys\u00e9 une seule fois\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("G1.RRR : 25 mesures (fichier REGRESSI), \u00ab HCl \u00bb\n"
                         "\u00c9quivalence 1 : V = 10,00 mL"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("G2.XLS : 25 mesures (fichier tableur), \u00ab CH3COOH \u00bb\n"),
            std::string::npos)
      << run.out;
  // The repeated G1.RRR is not counted, which leaves three files, and G3.RRR is counted but not
  // analysed.
  EXPECT_NE(run.out.find("Classe : 3 fichiers, 2 analys\u00e9s\n"
                         "\u00c9crits : classe.csv, classe.png, classe.svg\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err,
            "vrz-courbe : G3.RRR : ce n'est pas un titrage enregistr\u00e9 par vrz (ni fichier "
            "REGRESSI .RRR, ni fichier tableur .XLS) ; rien n'est \u00e9crit pour ce fichier.\n"
            "vrz-courbe : 1 fichier sur 3 sans r\u00e9sultats : G3.RRR.\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"G1.RRR", "G1.csv", "G1.png", "G1.svg", "G2.XLS",
                                               "G2.csv", "G2.png", "G2.svg", "G3.RRR", "classe.csv",
                                               "classe.png", "classe.svg"}));
  const std::string table = Contents("classe.csv");
  EXPECT_NE(table.find("\r\n\"G1.RRR\";\"HCl\";25;10,00;"), std::string::npos) << table;
  EXPECT_NE(table.find("\r\n\"G2.XLS\";\"CH3COOH\";25;"), std::string::npos) << table;
  // G1's concentration, 0.1 mol/L within its uncertainty, in the ninth column.
  const size_t g1 = table.find("\"G1.RRR\"");
  std::vector<std::string> fields;
  std::stringstream line(table.substr(g1, table.find("\r\n", g1) - g1));
  for (std::string field; std::getline(line, field, ';');) fields.push_back(field);
  // At most one jump in this class makes 11 columns: three fixed ones, four for the jump, one pKa,
  // the concentration, its uncertainty and the remark. Index 8 is therefore the concentration.
  ASSERT_EQ(fields.size(), 11u) << table;
  // std::stod expects the decimal point of the test program's own locale, while the table was
  // written with a comma.
  std::replace(fields[8].begin(), fields[8].end(), ',', '.');
  EXPECT_NEAR(std::stod(fields[8]), 0.1, 0.0025) << table;
  EXPECT_NE(table.find("\r\n\"G3.RRR\";\"\";;"), std::string::npos) << table;
  // The header and one line for each of the three files, the unreadable one included.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4);
  EXPECT_TRUE(Contents("classe.png").starts_with("\x89PNG"));
  EXPECT_NE(Contents("classe.svg").find(">G2.XLS : "), std::string::npos);
}

TEST_F(CourbeCommandTest, InAClassOutputsThatCannotBeWrittenLeaveTheOthersWritten) {
  Save("G1.RRR", true, "a", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  Save("G2.RRR", true, "b", Titration(BenchVolumes(0.2), MeterModel::TitrationPh));
  // A folder in place of an output is found when G1's results are written, so it stops only that
  // file. A read-only output, in the test above, stops the whole run.
  std::filesystem::create_directory(PathOf("G1.svg"));
  const CommandRun run = RunCourbe({"-q", "G1.RRR", "G2.RRR"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vrz-courbe : G1.RRR : G1.svg : c'est un dossier, pas un fichier (l'option --dossier "
            "\u00e9crit ailleurs) ; rien n'est \u00e9crit pour ce fichier.\n"
            "vrz-courbe : 1 fichier sur 2 sans r\u00e9sultats : G1.RRR.\n");
  // G1 has neither CSV nor PNG, because its three outputs stand or fall together, while G2 and the
  // class have theirs.
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"G1.RRR", "G1.svg", "G2.RRR", "G2.csv", "G2.png", "G2.svg",
                                      "classe.csv", "classe.png", "classe.svg"}));
  // The class table has G1's results, and says its files are not written.
  EXPECT_NE(Contents("classe.csv")
                .find("\"G1.svg : c'est un dossier, pas un fichier (l'option "
                      "--dossier \u00e9crit ailleurs)\"\r\n"),
            std::string::npos)
      << Contents("classe.csv");
  // The curve of G1 was analysed, so it belongs in the class picture even though its own files
  // could not be written.
  EXPECT_NE(Contents("classe.svg").find(">G1.RRR : 10,"), std::string::npos);
}

TEST_F(CourbeCommandTest, APrintedReportGetsAPictureTwiceAsWide) {
  Save("A.RRR", true, "x", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  // The status is asserted first, as the next line would throw on a PNG that was not written.
  ASSERT_EQ(RunCourbe({"-q", "--taille", "1600", "A.RRR"}).status, 0);
  // The width and height fields of the PNG header, the same bytes as those expected from CurvePng
  // at scale 2.
  EXPECT_EQ(Contents("A.png").substr(16, 8), std::string("\0\0\x06\x40\0\0\x04\xB0", 8));
}

TEST_F(CourbeCommandTest, BadUsageEndsWithStatus2AndHelpWith0) {
  Save("A.RRR", true, "x", Titration(BenchVolumes(0), MeterModel::TitrationPh));
  // The first three are refused while the arguments are parsed and the last one when the outputs
  // are planned, but the user gets the same status and the same hint. B.RRR does not exist, and
  // still the answer is about usage: the files are not looked at before that.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                    {"--inconnue", "A.RRR"},
                                                    {"A.RRR", "--titrant", "0,1"},
                                                    {"A.RRR", "B.RRR", "--csv", "t.csv"}}) {
    const CommandRun run = RunCourbe(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.ends_with(".\nEssayez \u00ab vrz-courbe --help \u00bb.\n")) << run.err;
  }
  const CommandRun help = RunCourbe({"--help"});
  EXPECT_EQ(help.status, 0);
  // Help that was asked for goes to the standard output, where it can be piped, and is the text of
  // the library unchanged.
  EXPECT_EQ(help.out, kUsageText);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.RRR"}));
}

}  // namespace
}  // namespace vrz::courbe
