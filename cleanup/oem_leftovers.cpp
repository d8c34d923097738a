#include "cleanup/oem_leftovers.h"

#include <cstring>
#include <string>
#include <vector>

#include "text/text.h"
#include "foundation/deferred_deletion.h"
#include "foundation/path_record.h"
#include "printing/oem_inf.h"

namespace prunex {

using namespace platform;

namespace {

constexpr uint32_t kBufferSize = 260;  // value names, value data, INF lines
constexpr uint32_t kClearedAttributes = kFileAttributeReadOnly | kFileAttributeHidden | kFileAttributeSystem;
constexpr char kEndOfText = '\x1A';

// Line `number` (from 1) of a file as fgets reads it in text mode with a
// buffer of 260 bytes: CR LF becomes LF, Ctrl-Z ends the text, and a line
// longer than 259 characters comes in pieces, each counting as a line.
// False when the text ends before that line.
bool TextLine(const std::string& bytes, int32_t number, std::string* line) {
  std::string current;
  int32_t count = 0;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != kEndOfText) {
    char c = bytes[i++];
    if (c == '\r' && i < bytes.size() && bytes[i] == '\n') c = bytes[i++];
    current += c;
    if (c == '\n' || current.size() == kBufferSize - 1) {
      if (++count == number) {
        *line = current;
        return true;
      }
      current.clear();
    }
  }
  if (!current.empty() && ++count == number) {
    *line = current;
    return true;
  }
  return false;
}

// strncmp over the match text's length: the line counts up to its first NUL.
bool BeginsWith(const std::string& line, const char* match) {
  const size_t n = std::strlen(match);
  const std::string_view text(line.c_str());
  return text.size() >= n && text.compare(0, n, match) == 0;
}

// Why an INF file that the scripts' line matches stays (null: it may go):
// a driver it names is still installed, or the driver step could not tell
// which drivers are.
const char* WhyInfStays(const CProfileDatabase& database, const std::string& bytes) {
  if (!database.driversStillInstalledKnown) return leave_reason::kInstalledDriversUnknown;
  const OemInfText inf(bytes);
  for (const std::string& driver : database.driversStillInstalled) {
    if (inf.NamesDriver(driver)) return leave_reason::kNamesAnInstalledDriver;
  }
  return nullptr;
}

void RemoveOemInfFiles(Machine& machine, CProfileDatabase& database) {
  std::string windows;
  if (machine.files.GetWindowsDirectory(kBufferSize, &windows) != kErrSuccess || windows.empty()) return;
  const std::string infFolder = windows + "\\inf\\";
  const std::string pattern = infFolder + "oem*.inf";
  if (pattern.size() > FixedText::kMaxLength) return;
  std::vector<FindData> found;
  if (machine.files.FindFiles(pattern, &found) != kErrSuccess) return;
  for (const FindData& file : found) CheckOemInf(machine, database, file, infFolder.c_str());
}

}  // namespace

void ReadOemPaths(Machine& machine, CProfileDatabase& database) {
  EntryList& paths = database.removalPlan.oemPaths;
  KeyHandle key;
  if (machine.registry.OpenKey(kHkeyLocalMachine, kOemPathsKey, kKeyAllAccess, &key) == kErrSuccess) {
    // Any answer but "no more items" that is not a value ends the walk too:
    // a key that cannot be read would otherwise be asked forever.
    std::string name;
    for (uint32_t index = 0; machine.registry.EnumValue(key, index, &name) == kErrSuccess; ++index) {
      if (name.size() >= kBufferSize) continue;
      RegistryValue value;
      if (machine.registry.QueryValue(key, name, &value) != kErrSuccess) continue;
      if (value.data.size() > kBufferSize) continue;
      FixedText folder;
      CopyText(folder, std::string(value.data.c_str()).c_str());
      paths.Append(folder);
    }
    machine.registry.CloseKey(key);
  }
  paths.RemoveDuplicates();
  paths.Sort();
}

void CheckOemInf(Machine& machine, CProfileDatabase& database, const FindData& file, const char* folder) {
  if (database.oemInfMatchLineNumber <= 0 || database.oemInfMatchLineString.empty()) return;
  std::string path = folder ? folder : "";
  path += file.name;
  if (path.size() > FixedText::kMaxLength || path.size() < 3) return;
  std::string bytes;
  if (machine.files.ReadWholeFile(path, kFileShareRead | kFileShareWrite, &bytes) != kErrSuccess) return;
  std::string line;
  if (!TextLine(bytes, database.oemInfMatchLineNumber, &line)) return;
  if (!BeginsWith(line, database.oemInfMatchLineString.c_str())) return;
  if (const char* why = WhyInfStays(database, bytes)) {
    database.leftByRule.Leave("OEM INF files", path, why);
    return;
  }

  const uint32_t attributes = file.attributes & ~kClearedAttributes;
  machine.files.SetFileAttributes(path, attributes);
  machine.files.DeleteFile(path);
  std::string companion = path;
  companion.replace(companion.size() - 3, 3, "PNF");
  uint32_t companionAttributes = 0;
  if (machine.files.GetFileAttributes(companion, &companionAttributes) == kErrSuccess) {
    machine.files.SetFileAttributes(companion, attributes);
    machine.files.DeleteFile(companion);
  }
}

void RemoveLeftovers(FileRemovalContext& context, bool registrationFileListed) {
  Machine& machine = context.machine;
  CProfileDatabase& database = context.database;
  const bool win32s = context.platform.GetPlatformFamily() == PF_WIN32S;
  if (database.keptPrinterCount == 0 && !win32s && !database.rebootNeeded) {
    RemoveNamedFile(context, kRestartProgram);
  }
  if (database.keptPrinterCount == 0 && win32s && registrationFileListed) {
    CFileSpec record;
    record.SetFolder(machine, FC_WINDOWS);
    // Without the Windows folder the name alone would point the maker's
    // program at its current folder; cut, the path would name another file.
    const std::string path = std::string(record.GetFolderPath()) + kRegistrationFile;
    if (!record.directory.empty() && path.size() <= FixedText::kMaxLength) {
      ScheduleDeleteInQwininit(machine, path.c_str());
    }
  }
  if (database.removeOemInf) RemoveOemInfFiles(machine, database);
}

}  // namespace prunex
