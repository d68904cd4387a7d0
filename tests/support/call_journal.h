#pragma once

#include <string>
#include <vector>

namespace vrz {

// The calls that reach the disk through the faulty seams, in the one order
// they were made whichever seam made them ("sync A:essai.RRR", "remove
// /.../vrz-2026-12-30-091827.RRR"), so that a test sees the order across the
// save's files and the recovery store. Writes are left out: they are many
// and their order is the writer's own.
struct CallJournal {
  std::vector<std::string> entries;
  void Add(std::string entry) { entries.push_back(std::move(entry)); }
};

}  // namespace vrz
