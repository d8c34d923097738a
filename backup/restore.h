// Puts back what a backup set saved. The set is checked whole first: a
// journal that does not parse or whose chain is broken, a saved file that
// is missing or does not match its digest, a record that lacks what its
// kind needs: the restore is refused and nothing is changed. Then every
// record is taken in reverse journal order and ends as restored, already
// there (something is there now: it is left as it is) or could not (why).
// A restore never overwrites what is there now with what was saved, so a
// second restore of the same set changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace prunex::backup {

enum class RestoreOutcome { kRestored, kAlreadyThere, kCouldNot };
const char* OutcomeText(RestoreOutcome outcome);  // "restored", "already there", "could not"

struct RestoreItem {
  uint64_t seq = 0;
  std::string kind;  // the journal's word for the change
  std::string item;  // as a person reads it
  RestoreOutcome outcome = RestoreOutcome::kCouldNot;
  std::string why;   // for "could not", and what "already there" found
  platform::WinError error = 0;
};

struct RestoreResult {
  bool refused = false;
  std::string refusal;  // why the set was refused
  std::vector<RestoreItem> items;  // in the order they were taken
};

RestoreResult RestoreBackupSet(platform::Machine& machine, const std::string& folder);

}  // namespace prunex::backup
