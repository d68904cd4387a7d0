#include "devices/recovery_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

std::string PointsKeptLine(int points, std::string_view path) {
  if (points <= 0) return "";
  const std::string where = Cp437FromUtf8(path);
  if (points == 1) return "1 point de mesure est conserv\x82 dans " + where;
  return std::to_string(points) + " points de mesure sont conserv\x82s dans " + where;
}

std::string FrenchReasonForErrno(int error) {
  switch (error) {
    case ENOSPC:
#ifdef EDQUOT  // not every system has quotas, removable media or NFS
    case EDQUOT:
#endif
      return "le disque est plein";
    case EFBIG:
      return "le fichier est trop grand";
    case EROFS:
      return "le disque est en lecture seule";
    case EACCES:
    case EPERM:
      return "l'acc\x8As est refus\x82";
    case ENOTDIR:
    case EEXIST:
      return "un fichier occupe la place d'un dossier";
    case ENOENT:
      return "le dossier n'existe pas";
    case EIO:
      return "erreur d'entr\x82\x65-sortie sur le disque";
    case ENAMETOOLONG:
      return "le chemin est trop long";
    case ELOOP:
      return "le chemin tourne en rond entre des liens";
    case EMFILE:
    case ENFILE:
      return "trop de fichiers sont ouverts";
    case ENOMEM:
      return "la m\x82moire est insuffisante";
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
#ifdef ESTALE
    case ESTALE:
#endif
      return "le disque n'est plus accessible";
    default:
      return "erreur syst\x8Ame " + std::to_string(error);
  }
}

std::string NotKeptNotice(std::string_view directory, int error) {
  const std::string start = "Les mesures n'ont pas pu \x88tre conserv\x82\x65s en secours";
  if (directory.empty()) {
    return start + " : aucun dossier personnel n'est d\x82\x66ini (HOME)";
  }
  return start + " dans " + Cp437FromUtf8(directory) + " : " + FrenchReasonForErrno(error);
}

// ---- The store ----

RecoveryStore::RecoveryStore(RecoveryCalls& calls, std::string stateDirectory,
                             const StartDateTime& start)
    : calls_(calls), directory_(std::move(stateDirectory)), stem_(RecoveryFileStem(start)) {}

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
    int result;
    do {
      result = calls_.MakeDirectory(part, 0700);
    } while (result == -EINTR);
    // Something of that name already: when it is not a folder, the next
    // step fails with ENOTDIR.
    if (result < 0 && result != -EEXIST) return result;
  }
  return 0;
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
    Record(-ENOENT);
    return -ENOENT;
  }
  if (const int result = MakeStateDirectory(); result < 0) {
    Record(result);
    return result;
  }
  // A name no other run uses: this process's number and a counter, and
  // O_EXCL in case a stale file from a process of the same number is there.
  const std::string prefix = Joined(directory_, ".vrz-" + std::to_string(::getpid()) + "-");
  int fd = -EEXIST;
  for (int attempt = 0; attempt < kMaxTemporaryNames && fd == -EEXIST; ++attempt) {
    tempPath_ = prefix + std::to_string(++tempCount_) + ".tmp";
    do {
      fd = calls_.CreateExclusive(tempPath_);
    } while (fd == -EINTR);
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
  if (fd < 0 || fd != tempFd_) return -EBADF;
  const long written = calls_.Write(fd, bytes, count);
  if (written == -EINTR) return written;
  if (written < 0 || (written == 0 && count > 0)) {
    tempFailed_ = true;
    Record(written < 0 ? static_cast<int>(written) : -ENOSPC);
  } else if (written > 0) {
    tempSynced_ = false;
  }
  return written;
}

int RecoveryStore::Sync(int fd) {
  if (fd < 0 || fd != tempFd_) return -EBADF;
  const int result = calls_.Sync(fd);
  if (result == 0) {
    tempSynced_ = true;
  } else if (result != -EINTR) {
    tempFailed_ = true;
    Record(result);
  }
  return result;
}

int RecoveryStore::Close(int fd) {
  if (fd < 0 || fd != tempFd_) return -EBADF;
  const bool complete = tempSynced_ && !tempFailed_;
  const int result = calls_.Close(fd);
  tempFd_ = -1;
  if (!complete) {  // failed, or abandoned before it was on the disk
    calls_.Remove(tempPath_);
    return result;
  }
  // EINTR: the descriptor is released and the data already on the disk.
  if (result < 0 && result != -EINTR) return Abandon(result);
  return Commit();
}

int RecoveryStore::Commit() {
  int result = 0;
  if (runPath_.empty()) {
    // The first version claims the run's name, never another run's file.
    result = -EEXIST;
    for (int suffix = 1; suffix <= kMaxSuffix && result == -EEXIST; ++suffix) {
      const std::string name =
          stem_ + (suffix == 1 ? "" : "-" + std::to_string(suffix)) + std::string(kExtension);
      do {
        result = calls_.Rename(tempPath_, Joined(directory_, name), false);
      } while (result == -EINTR);
      if (result == 0) runPath_ = Joined(directory_, name);
    }
  } else {
    do {
      result = calls_.Rename(tempPath_, runPath_, true);
    } while (result == -EINTR);
  }
  if (result < 0) return Abandon(result);
  pointsKept_ = expectedPoints_;
  do {
    result = calls_.SyncDirectory(directory_);
  } while (result == -EINTR);
  if (result < 0) {  // in place, but perhaps not through a power cut
    Record(result);
    return result;
  }
  lastFailure_ = 0;
  Prune();
  return 0;
}

void RecoveryStore::Prune() {
  std::vector<DirectoryEntry> files;
  if (calls_.ListFiles(directory_, files) < 0) return;  // nothing lost: the next point tries again
  const std::string runName = runPath_.substr(runPath_.rfind('/') + 1);
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> doomed;
  std::vector<std::string> others;
  for (DirectoryEntry& file : files) {
    if (IsRecoveryFileName(file.name) && file.name != runName) {
      others.push_back(std::move(file.name));
    } else if (IsTemporaryFileName(file.name) && now - file.modified > kStaleTemporarySeconds) {
      doomed.push_back(std::move(file.name));
    }
  }
  if (others.size() >= kFilesKept) {
    std::sort(others.begin(), others.end(),
              [](const std::string& a, const std::string& b) { return RecoveryFileIsOlder(a, b); });
    // The run's own file is one of the twenty.
    const size_t excess = others.size() - (kFilesKept - 1);
    doomed.insert(doomed.end(), others.begin(), others.begin() + static_cast<long>(excess));
  }
  if (doomed.empty()) return;
  for (const std::string& name : doomed) calls_.Remove(Joined(directory_, name));
  calls_.SyncDirectory(directory_);
}

int RecoveryStore::RemoveRunFile() {
  if (runPath_.empty()) return 0;
  int result = calls_.Remove(runPath_);
  if (result < 0 && result != -ENOENT) return result;
  runPath_.clear();
  pointsKept_ = 0;
  do {
    result = calls_.SyncDirectory(directory_);
  } while (result == -EINTR);
  return result;
}

}  // namespace vrz
