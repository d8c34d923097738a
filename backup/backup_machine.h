// A machine that saves before it changes: every call that would change the
// registry, a file or an INI entry first saves what that call would lose,
// through the machine it wraps, into a backup set (the folder's journal and
// saved data, docs/backup.md), and only then is the call passed on. When
// the save fails the call is not passed on: it answers kErrBackupFailed and
// the set records the item as not changed.
//
// Calls that change printers, drivers, monitors, print processors,
// services, device nodes, print jobs, program groups or run an installer's
// code are passed on and journaled as not saved: those kinds cannot be
// saved yet. Everything else goes to the wrapped machine unchanged. The
// set's own writes go to the wrapped machine directly; they are not changes
// of the work.
//
// Use: wrap the machine the run is given, hand the run machine(), and read
// journal() and failures() at the end. The set is started by the first
// change (its folder made, the journal begun); a folder that already holds
// a journal is not written to, and every change is then refused.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backup/journal.h"
#include "platform/machine.h"
#include "platform/own_errors.h"

namespace prunex::backup {

// The answer of a call whose backup could not be written: the program's own
// code, which no system call gives, so a report tells it apart from the
// machine's own refusals.
inline constexpr platform::WinError kErrBackupFailed = platform::kErrBackupFailed;

// A change refused because its backup could not be written.
struct BackupFailure {
  std::string kind;    // the journal's word for the change
  std::string item;    // the item as a person reads it
  std::string reason;  // what went wrong
  platform::WinError error = 0;  // the failed call's code, 0 when none
};

class BackupMachine {
 public:
  BackupMachine(platform::Machine& inner, std::string folder);
  ~BackupMachine();
  BackupMachine(const BackupMachine&) = delete;
  BackupMachine& operator=(const BackupMachine&) = delete;

  platform::Machine& machine() { return machine_; }
  const std::string& folder() const;
  // Makes the folder and begins the journal, if not done yet; kErrSuccess
  // or the error (kErrAlreadyExists: the folder holds a set already).
  platform::WinError Start();
  // The records written, in change order.
  const std::vector<JournalRecord>& journal() const;
  const std::vector<BackupFailure>& failures() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  platform::Machine machine_;
};

}  // namespace prunex::backup
