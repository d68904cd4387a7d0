#include "main/last_words.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "front_ends/posix/ending_signals.h"
#include "pc/cp437.h"

namespace vrz {
namespace {

// Two buffers: the handler reads the one last published, the program writes
// the other, so a signal never sees half a line.
struct Words {
  std::array<char, 1024> bytes{};
  size_t length = 0;
};
std::array<Words, 2> gWords;
std::atomic<int> gCurrent{-1};  // -1: nothing to say

// The last step at an ending signal (front_ends/posix/ending_signals.h):
// write(2) only.
void SayLastWords() {
  const int current = gCurrent.exchange(-1);
  if (current < 0) return;
  const Words& words = gWords[static_cast<size_t>(current)];
  size_t done = 0;
  while (done < words.length) {
    const ssize_t put = ::write(STDERR_FILENO, words.bytes.data() + done, words.length - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
}

}  // namespace

void InstallLastWords() {
  ending_signals::SetHook(ending_signals::Step::kSayLastWords, SayLastWords);
  ending_signals::Install();
}
void SetLastWords(const std::vector<std::string>& cp437Lines) {
  if (cp437Lines.empty()) {
    gCurrent.store(-1);
    return;
  }
  std::string utf8;
  for (const std::string& line : cp437Lines) {
    for (char c : line) AppendCp437AsUtf8(utf8, static_cast<uint8_t>(c));
    utf8 += '\n';
  }
  const int next = gCurrent.load() == 0 ? 1 : 0;
  Words& words = gWords[static_cast<size_t>(next)];
  words.length = std::min(utf8.size(), words.bytes.size());
  utf8.copy(words.bytes.data(), words.length);
  gCurrent.store(next);
}

}  // namespace vrz
