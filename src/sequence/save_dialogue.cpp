/*
 * Asks for a drive, a file name and a comment, then writes the titration to a .RRR file and,
 * unless run.RegressiOnly is set, to an .XLS file with the same name and comment. The two saves
 * meet a failing disk differently: the first is repeated until it succeeds, while the second is
 * given the console and the notes and goes through CheckIo. The backup is released once the last
 * file wanted is written, and both ways out go through EndProgram, which does not return.
 */
#include <string>

#include "data/export_files.h"
#include "data/number_text.h"
#include "data/output_text_file.h"
#include "entry/field_editor.h"
#include "entry/keyboard_layer.h"
#include "pc/cp437.h"
#include "pc/end_notes.h"
#include "sequence/program.h"
#include "sequence/save_dialogue.h"

namespace vrz {

// The answer goes straight into a path, so a dot, a colon, a backslash or a space is refused here:
// "DOSAGE1" passes, "PH.1" does not. Accented letters fall outside both ranges whatever the
// locale.
bool IsValidFileName(std::string_view text) {
  if (text.empty() || text.size() > 8) return false;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!digit && !letter) return false;
  }
  return true;
}

namespace {

void WriteAt(Console& console, int row, int column, std::string_view text) {
  console.MoveCursor(column, row);
  console.Write(text);
}

// The refused-name effect: the words flash through the colours while the
// speaker climbs, about a second and a half.
void ShowNameRefused(Console& console) {
  // Thirty passes of 50 ms make the second and a half, the tone value going from 10 to 300. The
  // last pass sets colour 30 % 16 = 14, so the dialogue goes on in the colour it had before the
  // refusal.
  for (int pass = 1; pass <= 30; ++pass) {
    console.SetTextColour(pass % 16);
    console.StartTone(pass * 10);
    console.Pause(50);
    WriteAt(console, 11, 5, "nom incorrect!");
  }
  console.MoveCursor(5, 11);
  console.ClearToEndOfLine();
  console.StopTone();
}

void ShowDiskProblem(Console& console) {
  console.SetTextColour(13);
  WriteAt(console, 16, 5, "disque non prêt ou protégé"_cp437);
  console.SetTextColour(15);
  WriteAt(console, 17, 5, "Faites le nécessaire puis frapper une touche"_cp437);
  console.ReadKey();
}

void ShowSaved(Console& console, int16_t count, const std::string& fileName,
               std::string_view extension, std::string_view program) {
  console.SetTextColour(15);
  console.MoveCursor(5, 20);
  console.Write(FormatInteger(count, 0));
  console.Write(" enregistrements sauvegardés dans fichier "_cp437);
  console.Write(fileName);
  console.Write(extension);
  WriteAt(console, 21, 5, program);
  console.Pause(3000);
}

}  // namespace

void RunSaveDialogue(Console& console, KeyboardData& keyboard, GraphSurface& graph,
                     FileSystem& files, TitrationBackup& backup, RunState& run, EndNotes& notes) {
  graph.CloseSurface();
  console.ClearScreen();
  console.SetTextColour(13);
  console.MoveCursor(1, 1);
  console.Write("S A U V E G A R D E");
  console.WriteLineEnd();
  console.SetTextColour(14);
  console.WriteLineEnd();
  console.MoveCursor(1, 3);
  console.Write(FormatInteger(run.MeasurementCount, 0));
  console.Write(" enregistrements");
  FlushKeyboard(console);

  WriteAt(console, 5, 5, "Entrez le nom de l'unité de disque (A, B, ou C) :"_cp437);
  EditField(console, keyboard, 'A', "A", 5, 56, 1, 0);
  // Copied at once: the file name's EditField leaves its own answer in the same FieldText.
  const std::string driveText = FieldText;
  if (driveText != "c" && driveText != "C") {
    console.SetTextColour(5);
    WriteAt(console, 7, 5, "Vérifier la présence d'une disquette dans le lecteur"_cp437);
    console.SetTextColour(14);
  }
  WriteAt(console, 10, 5, "Entrez le nom du fichier (8 car. max.) : ");
  std::string fileName;
  for (;;) {
    EditField(console, keyboard, 'A', "", 10, 46, 8, 0);
    fileName = FieldText;
    if (IsValidFileName(fileName)) break;
    ShowNameRefused(console);
  }
  WriteAt(console, 12, 5, "Entrez un commentaire : ");
  console.SetTextColour(15);
  const std::string commentText = console.ReadLine();
  WriteAt(console, 14, 5, "Sauvegarde pour REGORPHY");

  // The titration is the user's work: a disk that refuses the file, fills up
  // or goes away is shown, and the whole file is written again once the
  // user has seen to it.
  OutputTextFile regressiFile(files);
  const std::string regressiPath = driveText + ":" + fileName + ".RRR";
  // The first test covers the creation, so nothing is written after a Create that failed; the
  // second covers the writing. Either failure waits for a key and starts again from Create, and
  // only a save without failure leaves the loop.
  for (;;) {
    regressiFile.Create(regressiPath);
    if (regressiFile.TakeIoFailure() == 0) {
      WriteRegressiFile(regressiFile, commentText, run.MeasurementTable, run.MeasurementCount);
      if (regressiFile.TakeIoFailure() == 0) break;
    }
    ShowDiskProblem(console);
  }
  notes.FileWritten(regressiFile.HostPath());
  notes.CurveCommandFor(regressiFile.HostPath());
  ShowSaved(console, run.MeasurementCount, fileName, ".RRR", "récupérable dans REGRESSI"_cp437);

  if (run.RegressiOnly) {
    backup.Release();  // the titration is on its drive now
    console.ClearScreen();
    console.SetTextColour(2);
    WriteAt(console, 10, 5, "Le fichier est disponible pour le traitement avec REGRESSI");
    WriteAt(console, 12, 5, "Maintenant ... à vous de jouer ! "_cp437);
    EndProgram(console);
  }

  // Two spaces, so that these 24 characters cover the 24 of the REGORPHY line still on row 14. The
  // space after "Tableur" in the last ShowSaved does the same for "REGRESSI" on row 21.
  WriteAt(console, 14, 5, "Sauvegarde pour  Tableur");
  OutputTextFile spreadsheetFile(files, console, notes);
  spreadsheetFile.Create(driveText + ":" + fileName + ".XLS");
  spreadsheetFile.CheckIo();
  WriteSpreadsheetFile(spreadsheetFile, commentText, run.MeasurementTable, run.MeasurementCount);
  notes.FileWritten(spreadsheetFile.HostPath());
  // Only now: a run-time error at the spreadsheet file keeps the backup, and
  // says where, beside the report.
  backup.Release();
  ShowSaved(console, run.MeasurementCount, fileName, ".XLS", "récupérable dans Tableur "_cp437);

  console.ClearScreen();
  console.SetTextColour(15);
  WriteAt(console, 10, 5, "Les fichiers sont disponibles pour le traitement");
  WriteAt(console, 12, 5, "Maintenant ... à vous de jouer ! "_cp437);
  EndProgram(console);
}

}  // namespace vrz
