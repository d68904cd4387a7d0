#include "devices/recovery_store.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "pc/cp437.h"

namespace vrz {

// ---- Names and texts ----

namespace {

constexpr std::string_view kExtension = ".RRR";
constexpr size_t kStemLength = 21;  // "vrz-2026-12-30-091827"
constexpr int kMaxSuffix = 999;
// Temporary names tried before giving up on a directory full of stale ones.
constexpr int kMaxTemporaryNames = 100;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The suffix number of a recovery file name: 1 when it has none.
int SuffixOf(std::string_view name) {
  std::string_view rest = name.substr(kStemLength, name.size() - kStemLength - kExtension.size());
  if (rest.empty()) return 1;
  int number = 0;
  for (char c : rest.substr(1)) number = number * 10 + (c - '0');
  return number;
}

std::string StripTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

std::string Joined(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

int Clamped(int value, int low, int high) {
  return std::clamp(value, low, high);
}

// The folder that holds `path` ("/" for a folder at the top).
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The number of the process that writes a temporary file
// (".vrz-<process>-<n>.tmp"); 0 when it is too large to be one.
long WriterOf(std::string_view temporaryName) {
  long process = 0;
  for (char c : temporaryName.substr(5)) {
    if (!IsDigit(c)) break;
    if (process > 99'999'999) return 0;
    process = process * 10 + (c - '0');
  }
  return process;
}

// Reads `digits` digits at `at`, moving past them; false when they are not there.
bool ReadNumber(std::string_view text, size_t& at, size_t digits, int& value) {
  if (at + digits > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (!IsDigit(text[at + i])) return false;
    value = value * 10 + (text[at + i] - '0');
  }
  at += digits;
  return true;
}

bool ReadText(std::string_view text, size_t& at, std::string_view expected) {
  if (text.substr(at, expected.size()) != expected) return false;
  at += expected.size();
  return true;
}

}  // namespace

std::string StateDirectoryFor(std::string_view xdgStateHome, std::string_view home) {
  if (!xdgStateHome.empty() && xdgStateHome.front() == '/') {
    return Joined(StripTrailingSlashes(xdgStateHome), "vrz");
  }
  if (!home.empty() && home.front() == '/') {
    return Joined(StripTrailingSlashes(home), ".local/state/vrz");
  }
  return "";
}

std::string RecoveryFileStem(const StartDateTime& start) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "vrz-%04d-%02d-%02d-%02d%02d%02d", Clamped(start.year, 0, 9999),
                Clamped(start.month, 0, 99), Clamped(start.day, 0, 99), Clamped(start.hour, 0, 99),
                Clamped(start.minute, 0, 99), Clamped(start.second, 0, 99));
  return stem;
}

bool IsRecoveryFileName(std::string_view name) {
  constexpr std::string_view kPattern = "vrz-DDDD-DD-DD-DDDDDD";
  if (name.size() < kStemLength + kExtension.size()) return false;
  for (size_t i = 0; i < kStemLength; ++i) {
    if (kPattern[i] == 'D' ? !IsDigit(name[i]) : name[i] != kPattern[i]) return false;
  }
  if (name.substr(name.size() - kExtension.size()) != kExtension) return false;
  const std::string_view suffix =
      name.substr(kStemLength, name.size() - kStemLength - kExtension.size());
  if (suffix.empty()) return true;
  if (suffix.size() < 2 || suffix.size() > 4 || suffix[0] != '-' || suffix[1] == '0') return false;
  return std::all_of(suffix.begin() + 1, suffix.end(), IsDigit);
}

bool IsTemporaryFileName(std::string_view name) {
  constexpr std::string_view kStart = ".vrz-";
  constexpr std::string_view kEnd = ".tmp";
  if (name.size() <= kStart.size() + kEnd.size() || name.substr(0, kStart.size()) != kStart ||
      name.substr(name.size() - kEnd.size()) != kEnd) {
    return false;
  }
  const std::string_view middle =
      name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  const size_t dash = middle.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size()) return false;
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), IsDigit);
  };
  return digits(middle.substr(0, dash)) && digits(middle.substr(dash + 1));
}

bool RecoveryFileIsOlder(std::string_view a, std::string_view b) {
  const std::string_view stemA = a.substr(0, kStemLength);
  const std::string_view stemB = b.substr(0, kStemLength);
  if (stemA != stemB) return stemA < stemB;
  return SuffixOf(a) < SuffixOf(b);
}

std::string RecoveryComment(const StartDateTime& start) {
  char text[64];
  std::snprintf(text, sizeof text, "Titrage commenc\x82 le %02d/%02d/%04d \x85 %02d:%02d:%02d",
                Clamped(start.day, 0, 99), Clamped(start.month, 0, 99),
                Clamped(start.year, 0, 9999), Clamped(start.hour, 0, 99),
                Clamped(start.minute, 0, 99), Clamped(start.second, 0, 99));
  return text;
}

bool StartFromRecoveryComment(std::string_view comment, StartDateTime& start) {
  StartDateTime read;
  size_t at = 0;
  const bool parsed =
      ReadText(comment, at, "Titrage commenc\x82 le ") && ReadNumber(comment, at, 2, read.day) &&
      ReadText(comment, at, "/") && ReadNumber(comment, at, 2, read.month) &&
      ReadText(comment, at, "/") && ReadNumber(comment, at, 4, read.year) &&
      ReadText(comment, at, " \x85 ") && ReadNumber(comment, at, 2, read.hour) &&
      ReadText(comment, at, ":") && ReadNumber(comment, at, 2, read.minute) &&
      ReadText(comment, at, ":") && ReadNumber(comment, at, 2, read.second) && at == comment.size();
  if (!parsed) return false;
  start = read;
  return true;
}

std::string PointsKeptLine(int points, std::string_view path) {
  if (points <= 0) return "";
  const std::string where = Cp437FromUtf8(path);
  if (points == 1) return "1 point de mesure est conserv\x82 dans " + where;
  return std::to_string(points) + " points de mesure sont conserv\x82s dans " + where;
}

namespace {

// What went wrong in the state directory, as the notices say it.
struct RecoveryReason {
  HostFailure failure;
  const char* text;
};

constexpr RecoveryReason kRecoveryReasons[] = {
    {HostFailure::kNotFound, "le dossier n'existe pas"},
    {HostFailure::kBadName, "le dossier n'existe pas"},
    {HostFailure::kNotADirectory, "un fichier occupe la place d'un dossier"},
    {HostFailure::kExists, "un fichier occupe la place d'un dossier"},
    {HostFailure::kIsADirectory, "un dossier occupe la place d'un fichier"},
    {HostFailure::kNameTooLong, "le chemin est trop long"},
    {HostFailure::kLinkLoop, "trop de liens symboliques"},
    {HostFailure::kTooManyOpenFiles, "trop de fichiers sont ouverts"},
    {HostFailure::kAccessDenied, "l'acc\x8As est refus\x82"},
    {HostFailure::kBusy, "le fichier est utilis\x82 par un autre programme"},
    {HostFailure::kNoMemory, "la m\x82moire est insuffisante"},
    {HostFailure::kNoSpace, "le disque est plein"},
    {HostFailure::kQuotaExceeded, "le disque est plein"},
    {HostFailure::kFileTooLarge, "le fichier est trop grand"},
    {HostFailure::kReadOnly, "le disque est en lecture seule"},
    {HostFailure::kNoDevice, "le disque n'est plus accessible"},
    {HostFailure::kDeviceFailed, "erreur d'entr\x82\x65-sortie sur le disque"},
    {HostFailure::kNetworkDown, "le r\x82seau ne r\x82pond pas"},
    {HostFailure::kIoError, "erreur d'entr\x82\x65-sortie sur le disque"},
    {HostFailure::kBadDescriptor, "le fichier n'est pas ouvert"},
    {HostFailure::kUnsupported, "le disque ne permet pas cette op\x82ration"},
    {HostFailure::kInterrupted, "l'op\x82ration a \x82t\x82 interrompue"},
};

}  // namespace

std::string RecoveryFailureText(int failure) {
  const HostFailure kind = FailureOf(failure);
  for (const RecoveryReason& reason : kRecoveryReasons) {
    if (reason.failure == kind) return reason.text;
  }
  return "erreur syst\x8Ame " + std::to_string(SystemCodeOf(failure));
}

std::string RecoveredVersionLine(int points, std::string_view path) {
  if (points <= 0) return "";
  return "Titrage interrompu retrouv\x82 : " + PointsKeptLine(points, path);
}

std::string RunFileLeftLine(std::string_view path, int failure) {
  return "Le fichier de secours " + Cp437FromUtf8(path) + " n'a pas pu \x88tre effac\x82 : " +
         RecoveryFailureText(failure);
}

std::string NotKeptNotice(std::string_view directory, int failure) {
  const std::string start = "Les mesures n'ont pas pu \x88tre conserv\x82\x65s en secours";
  if (directory.empty()) {
    return start + " : aucun dossier personnel n'est d\x82\x66ini (HOME)";
  }
  return start + " dans " + Cp437FromUtf8(directory) + " : " + RecoveryFailureText(failure);
}

// ---- The store ----

RecoveryStore::RecoveryStore(RecoveryCalls& calls, std::string stateDirectory,
                             const StartDateTime& start, VersionReader readVersion)
    : calls_(calls),
      readVersion_(std::move(readVersion)),
      directory_(std::move(stateDirectory)),
      stem_(RecoveryFileStem(start)) {}

RecoveryStore::~RecoveryStore() {
  if (tempFd_ < 0) return;
  calls_.Close(tempFd_);
  tempFd_ = -1;
  calls_.Remove(tempPath_);
}

int RecoveryStore::MakeStateDirectory() {
  if (calls_.CheckDirectory(directory_) == 0) return 0;
  // From the top down, each missing folder made private to the user.
  size_t end = 0;
  while (end != std::string::npos) {
    end = directory_.find('/', end + 1);
    const std::string part = directory_.substr(0, end);
    const int result = calls_.MakeDirectory(part);
    if (result == 0) {
      // Its name is in its parent: without this, a power cut could take
      // the folder away with every version written in it.
      unsyncedFolders_.push_back(ParentOf(part));
      SyncNewFolders();  // a failure is tried again, and told, at the version's commit
    } else if (FailureOf(result) != HostFailure::kExists) {
      // Something of that name already: when it is not a folder, the next
      // step fails with kNotADirectory.
      return result;
    }
  }
  return 0;
}

int RecoveryStore::SyncNewFolders() {
  int first = 0;
  std::vector<std::string> left;
  for (const std::string& folder : unsyncedFolders_) {
    const int result = calls_.SyncDirectory(folder);
    if (result < 0) {
      left.push_back(folder);
      if (first == 0) first = result;
    }
  }
  unsyncedFolders_ = std::move(left);
  return first;
}

int RecoveryStore::Abandon(int error) {
  if (tempFd_ >= 0) {
    calls_.Close(tempFd_);
    tempFd_ = -1;
  }
  calls_.Remove(tempPath_);
  Record(error);
  return error;
}

int RecoveryStore::Create(const std::string& /*drivePath*/) {
  if (tempFd_ >= 0) {  // a version never closed: abandoned
    calls_.Close(tempFd_);
    tempFd_ = -1;
    calls_.Remove(tempPath_);
  }
  if (directory_.empty()) {
    Record(FailedWith(HostFailure::kNotFound));
    return FailedWith(HostFailure::kNotFound);
  }
  if (const int result = MakeStateDirectory(); result < 0) {
    Record(result);
    return result;
  }
  // A name no other run uses: this process's number and a counter, and
  // O_EXCL in case a stale file from a process of the same number is there.
  const std::string prefix =
      Joined(directory_, ".vrz-" + std::to_string(calls_.ThisProcess()) + "-");
  int fd = FailedWith(HostFailure::kExists);
  for (int attempt = 0; attempt < kMaxTemporaryNames && FailureOf(fd) == HostFailure::kExists;
       ++attempt) {
    tempPath_ = prefix + std::to_string(++tempCount_) + ".tmp";
    fd = calls_.CreateExclusive(tempPath_);
  }
  if (fd < 0) {
    Record(fd);
    return fd;
  }
  tempFd_ = fd;
  tempSynced_ = false;
  tempFailed_ = false;
  return fd;
}

long RecoveryStore::Write(int fd, const char* bytes, size_t count) {
  if (fd < 0 || fd != tempFd_) return FailedWith(HostFailure::kBadDescriptor);
  const long written = calls_.Write(fd, bytes, count);
  if (written < 0 || (written == 0 && count > 0)) {
    tempFailed_ = true;
    Record(written < 0 ? static_cast<int>(written) : FailedWith(HostFailure::kNoSpace));
  } else if (written > 0) {
    tempSynced_ = false;
  }
  return written;
}

int RecoveryStore::Sync(int fd) {
  if (fd < 0 || fd != tempFd_) return FailedWith(HostFailure::kBadDescriptor);
  const int result = calls_.Sync(fd);
  if (result == 0) {
    tempSynced_ = true;
  } else {
    tempFailed_ = true;
    Record(result);
  }
  return result;
}

int RecoveryStore::Close(int fd) {
  if (fd < 0 || fd != tempFd_) return FailedWith(HostFailure::kBadDescriptor);
  const bool complete = tempSynced_ && !tempFailed_;
  const int result = calls_.Close(fd);
  tempFd_ = -1;
  if (!complete) {  // failed, or abandoned before it was on the disk
    calls_.Remove(tempPath_);
    return result;
  }
  // Interrupted: the descriptor is released and the data already on the disk.
  if (result < 0 && FailureOf(result) != HostFailure::kInterrupted) return Abandon(result);
  return Commit();
}

int RecoveryStore::ClaimName(const std::string& from, const std::string& stem,
                             std::string& claimed) {
  int result = FailedWith(HostFailure::kExists);
  for (int suffix = 1; suffix <= kMaxSuffix && FailureOf(result) == HostFailure::kExists;
       ++suffix) {
    const std::string path = Joined(
        directory_, stem + (suffix == 1 ? "" : "-" + std::to_string(suffix)) + std::string(kExtension));
    result = calls_.Rename(from, path, false);
    if (result == 0) claimed = path;
  }
  return result;
}

int RecoveryStore::Commit() {
  int result = 0;
  if (runPath_.empty()) {
    // The first version claims the run's name, never another run's file.
    result = ClaimName(tempPath_, stem_, runPath_);
  } else {
    result = calls_.Rename(tempPath_, runPath_, true);
  }
  if (result < 0) return Abandon(result);
  pointsKept_ = expectedPoints_;
  result = calls_.SyncDirectory(directory_);
  // In place, but perhaps not through a power cut: the directory's entry,
  // or the state directory's own name in its parent.
  if (result == 0) result = SyncNewFolders();
  if (result < 0) {
    Record(result);
    return result;
  }
  lastFailure_ = 0;
  Prune();
  return 0;
}

bool RecoveryStore::IsRecoveredName(std::string_view name) const {
  return std::any_of(recovered_.begin(), recovered_.end(), [&](const RecoveredVersion& version) {
    return NameOf(version.path) == name;
  });
}

RecoveryStore::Leftover RecoveryStore::TakeIn(const std::string& temporaryName,
                                              const std::vector<DirectoryEntry>& files) {
  const std::string temporaryPath = Joined(directory_, temporaryName);
  std::string bytes;
  const int read = calls_.ReadFile(temporaryPath, kMaxVersionBytes, bytes);
  // What cannot be looked at is not thrown away.
  if (read < 0) {
    return FailureOf(read) == HostFailure::kFileTooLarge ? Leftover::kNothingNewer
                                                         : Leftover::kKept;
  }
  const VersionRead version = readVersion_ ? readVersion_(bytes) : VersionRead{};
  StartDateTime start;
  if (version.points <= 0 || !StartFromRecoveryComment(version.comment, start)) {
    return Leftover::kNothingNewer;
  }
  // Its run's file: one of the same start whose bytes it extends.
  const std::string stem = RecoveryFileStem(start);
  const std::string runName = runPath_.empty() ? "" : NameOf(runPath_);
  std::string extended;
  size_t extendedSize = 0;
  for (const DirectoryEntry& file : files) {
    if (!IsRecoveryFileName(file.name) || file.name.compare(0, kStemLength, stem) != 0 ||
        file.name == runName) {
      continue;
    }
    std::string kept;
    if (calls_.ReadFile(Joined(directory_, file.name), kMaxVersionBytes, kept) < 0) continue;
    if (kept.size() >= bytes.size() && kept.compare(0, bytes.size(), bytes) == 0) {
      return Leftover::kNothingNewer;  // that version, or an older one of it
    }
    if (kept.size() < bytes.size() && bytes.compare(0, kept.size(), kept) == 0 &&
        (extended.empty() || kept.size() > extendedSize)) {
      extended = Joined(directory_, file.name);
      extendedSize = kept.size();
    }
  }
  RecoveredVersion recovered{extended, version.points};
  int result;
  if (extended.empty()) {
    result = ClaimName(temporaryPath, stem, recovered.path);
  } else {
    result = calls_.Rename(temporaryPath, extended, true);
  }
  if (result < 0) return Leftover::kKept;  // tried again at the next start
  result = calls_.SyncDirectory(directory_);
  recovered_.push_back(std::move(recovered));
  return Leftover::kTakenIn;
}

void RecoveryStore::TakeInInterruptedVersions() {
  if (directory_.empty()) return;
  std::vector<DirectoryEntry> files;
  if (calls_.ListFiles(directory_, files) < 0) return;  // no folder yet: nothing left
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> temporaries;
  for (const DirectoryEntry& file : files) {
    if (!IsTemporaryFileName(file.name)) continue;
    const long writer = WriterOf(file.name);
    // Being written by a run under way, unless untouched for an hour. A
    // file of this process's number is an earlier one's: none is written yet.
    const bool stale = now - file.modified > kStaleTemporarySeconds;
    if (!stale && writer != calls_.ThisProcess() && calls_.ProcessIsRunning(writer)) {
      continue;
    }
    temporaries.push_back(file.name);
  }
  for (const std::string& name : temporaries) {
    if (TakeIn(name, files) == Leftover::kTakenIn && calls_.ListFiles(directory_, files) < 0) return;
  }
}

void RecoveryStore::Prune() {
  std::vector<DirectoryEntry> files;
  if (calls_.ListFiles(directory_, files) < 0) return;  // nothing lost: the next point tries again
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> doomed;
  // Untouched for an hour: no run is writing it any more. What it holds
  // that is newer than its run's file is put in place, never thrown away.
  bool takenIn = false;
  for (const DirectoryEntry& file : files) {
    if (!IsTemporaryFileName(file.name) || now - file.modified <= kStaleTemporarySeconds) continue;
    switch (TakeIn(file.name, files)) {
      case Leftover::kTakenIn:
        takenIn = true;
        break;
      case Leftover::kKept:
        break;
      case Leftover::kNothingNewer:
        doomed.push_back(file.name);
        break;
    }
  }
  if (takenIn && calls_.ListFiles(directory_, files) < 0) files.clear();
  const std::string runName = NameOf(runPath_);
  std::vector<std::string> others;
  size_t spared = 1;  // the run's own file
  for (DirectoryEntry& file : files) {
    if (!IsRecoveryFileName(file.name) || file.name == runName) continue;
    if (IsRecoveredName(file.name)) {
      ++spared;
    } else {
      others.push_back(std::move(file.name));
    }
  }
  if (others.size() + spared > kFilesKept) {
    std::sort(others.begin(), others.end(),
              [](const std::string& a, const std::string& b) { return RecoveryFileIsOlder(a, b); });
    // The run's own file and the recovered ones are among the twenty.
    const size_t excess = std::min(others.size(), others.size() + spared - kFilesKept);
    doomed.insert(doomed.end(), others.begin(), others.begin() + static_cast<long>(excess));
  }
  if (doomed.empty()) return;
  for (const std::string& name : doomed) calls_.Remove(Joined(directory_, name));
  calls_.SyncDirectory(directory_);
}

int RecoveryStore::RemoveRunFile() {
  if (runPath_.empty()) return 0;
  int result = calls_.Remove(runPath_);
  if (result < 0 && FailureOf(result) != HostFailure::kNotFound) return result;
  runPath_.clear();
  pointsKept_ = 0;
  result = calls_.SyncDirectory(directory_);
  return result;
}

}  // namespace vrz
