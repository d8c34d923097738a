// What "prunexctl simulate --backup" and "--then-restore" print: the
// journal of the set the removal wrote, the restore's outcome per item, and
// the lines of the machine's dump that differ from before the removal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "backup/backup_machine.h"
#include "backup/restore.h"
#include "tools/prunexctl/text_encoding.h"

namespace prunex::tools {

// The simulated machine's set: one fixed folder, so that runs compare.
inline constexpr char kSimulatedSetFolder[] = "C:\\ProgramData\\Prunex\\Backups\\simulation";

// Lines of `before` missing from `after` ("- ") and new in it ("+ "),
// counted as multisets, in the dumps' order.
std::vector<std::string> DumpDifferences(const std::string& before, const std::string& after);

// The differences a restore left, the set's own folder left out; those that
// belong to an item the journal lists as not saved come first, marked.
struct RestoreDifferences {
  std::vector<std::string> ofNotSaved;
  std::vector<std::string> others;
};
// `before` is the dump the differences were taken against: an indented line
// (a printer's data) belongs to the line above it there.
RestoreDifferences SortDifferences(const std::vector<std::string>& differences, const std::string& before,
                                   const std::vector<backup::JournalRecord>& journal);

std::string BackupJson(const backup::BackupMachine& set, const TextEncoding& encoding);
std::string RestoreJson(const backup::RestoreResult& result, const RestoreDifferences& differences,
                        const TextEncoding& encoding);
void PrintBackup(const backup::BackupMachine& set, const TextEncoding& encoding, std::ostream& out);
void PrintRestore(const backup::RestoreResult& result, const RestoreDifferences& differences,
                  const TextEncoding& encoding, std::ostream& out);

}  // namespace prunex::tools
