/*
 * Simulates process start-up and library loading on top of the simulated files and clock. Programs
 * and libraries must be declared first; each declaration writes a placeholder file if none exists,
 * so the existence checks pass. A started process keeps its record by handle, and whether it still
 * runs is worked out again on each query from the clock, the number of queries made and an
 * explicit end. Library handles lead to export addresses, and calls through them are appended to
 * the call log together with each process start.
 */
#include "platform/sim/sim_process.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

SimProcess::SimProcess(SimFiles& files, SimClock& clock) : files_(files), clock_(clock) {}

// Keyed by the name key of the absolute path, so declaring the same program again replaces its
// behaviour.
void SimProcess::DeclareProgram(const std::string& path, SimProgram program) {
  const std::string absolute = files_.Absolute(path);
  if (!files_.Exists(absolute)) files_.AddFile(absolute, "MZ");
  programs_[NameKey(absolute)] = {absolute, std::move(program)};
}

// A process runs until ended, or as long as any of these holds. Example: with activeQueries 2 and
// runsForMs 0, the first two exit-code queries see it running (queries 0 and 1) and the third gets
// the exit code.
bool SimProcess::Running(const Started& started) const {
  if (started.ended) return false;
  const SimProgram& program = programs_.at(started.program).second;
  return program.runsUntilEnded || started.queries < program.activeQueries ||
         clock_.Now() < started.startedAt + program.runsForMs;
}

// Only instances still running are ended; ones that already finished keep their own exit code.
void SimProcess::EndProgram(const std::string& path, uint32_t exitCode) {
  const std::string key = NameKey(files_.Absolute(path));
  for (auto& [handle, started] : started_) {
    if (started.program == key && Running(started)) {
      started.ended = true;
      started.exitCode = exitCode;
    }
  }
}

// Counts every start, including processes whose handles are closed.
int SimProcess::StartCount(const std::string& path) const {
  const std::string key = NameKey(files_.Absolute(path));
  return static_cast<int>(std::count_if(started_.begin(), started_.end(), [&](const auto& s) { return s.second.program == key; }));
}

int SimProcess::RunningCount(const std::string& path) const {
  const std::string key = NameKey(files_.Absolute(path));
  return static_cast<int>(std::count_if(started_.begin(), started_.end(), [&](const auto& s) {
    return s.second.program == key && Running(s.second);
  }));
}

int SimProcess::OpenProcessHandleCount() const {
  return static_cast<int>(std::count_if(started_.begin(), started_.end(), [](const auto& s) { return s.second.handleOpen; }));
}

// The program a command line names when no application name is given, the
// way the start-up call reads it: a quoted path up to its closing quote;
// otherwise the text up to each blank in turn, shortest first, the first
// that names an existing file (with ".exe" added when the name has no
// extension). The system folder is searched for bare names. Empty when
// nothing fits.
std::string SimProcess::ProgramOfCommandLine(const std::string& commandLine) const {
  // Leading blanks and tabs are skipped; an all-blank line yields empty, which CreateProcess turns
  // into kErrFileNotFound.
  const size_t start = commandLine.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  // The leaf is whatever follows the last backslash, slash or colon; ".exe" is added only when it
  // has no dot at all. A folder never counts as found.
  auto existing = [&](std::string name) -> std::string {
    const size_t base = name.find_last_of("\\/:");
    const std::string leaf = base == std::string::npos ? name : name.substr(base + 1);
    if (leaf.find('.') == std::string::npos) name += ".exe";
    std::string absolute = files_.Absolute(name);
    if (files_.Exists(absolute) && !files_.IsFolder(absolute)) return absolute;
    // Only a name with no separator at all is also tried in the system folder.
    if (base == std::string::npos) {
      absolute = files_.Absolute(std::string(kSystemFolder) + "\\" + name);
      if (files_.Exists(absolute) && !files_.IsFolder(absolute)) return absolute;
    }
    return {};
  };
  if (commandLine[start] == '"') {
    // An unclosed quote takes the rest of the line.
    const size_t close = commandLine.find('"', start + 1);
    const std::string quoted = commandLine.substr(start + 1, close == std::string::npos ? std::string::npos
                                                                                         : close - start - 1);
    const std::string found = existing(quoted);
    // An unfound quoted name is returned as written, so the caller reports its existence error.
    return found.empty() ? quoted : found;
  }
  // Only spaces split here. Example: for `C:\Program Files\app.exe -x` the tries are
  // "C:\Program.exe", then "C:\Program Files\app.exe", which is found.
  for (size_t end = commandLine.find(' ', start);; end = commandLine.find(' ', end + 1)) {
    const std::string candidate = commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string found = existing(candidate);
    if (!found.empty()) return found;
    if (end == std::string::npos) break;
  }
  // Nothing fits: the first word is the program that was not found.
  const size_t end = commandLine.find(' ', start);
  return commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

WinError SimProcess::CreateProcess(const std::string& applicationName, const std::string& commandLine,
                                   ProcessHandle* process) {
  // A given application name is used as is, with no ".exe" added and no system-folder search.
  const std::string name = applicationName.empty() ? ProgramOfCommandLine(commandLine) : applicationName;
  if (name.empty()) return kErrFileNotFound;
  const std::string absolute = files_.Absolute(name);
  // Errors come in order: the file's existence error, then access denied for a folder, then bad
  // format for a file no program was declared for.
  if (WinError e = files_.ExistenceError(absolute)) return e;
  if (files_.IsFolder(absolute)) return kErrAccessDenied;
  auto program = programs_.find(NameKey(absolute));
  if (program == programs_.end()) return kErrBadExeFormat;
  // Process handles start at nextProcess_ and step by 4.
  const uintptr_t handle = nextProcess_;
  nextProcess_ += 4;
  // The new record starts with zero queries, not ended, with the program's declared exit code and
  // its handle open.
  started_[handle] = Started{program->first, clock_.Now(), 0, false, program->second.second.exitCode, true};
  std::string line = "process started ";
  // The log shows the declared absolute path, not the name as given.
  line += program->second.first;
  line += " command line \"";
  line += commandLine;
  line += "\"";
  calls_.push_back(std::move(line));
  *process = ProcessHandle{handle};
  // Copied: the start may declare or end programs.
  if (std::function<void()> onStart = program->second.second.onStart) onStart();
  return kErrSuccess;
}

// A closed handle is rejected even though its record remains.
WinError SimProcess::GetExitCodeProcess(ProcessHandle process, uint32_t* exitCode) {
  auto it = started_.find(process.value);
  if (it == started_.end() || !it->second.handleOpen) return kErrInvalidHandle;
  Started& started = it->second;
  const bool running = Running(started);
  // Every query counts, including those after the process ended.
  ++started.queries;
  *exitCode = running ? kStillActive : started.exitCode;
  return kErrSuccess;
}

WinError SimProcess::ClaimInstanceName(const std::string& name) {
  // Mutex names compare with case, as the object manager compares them.
  return instanceNames_.emplace(name, true).second ? kErrSuccess : kErrAlreadyExists;
}

WinError SimProcess::WriteErrorStream(const std::string& text) {
  if (!errorStreamOpen_) return kErrInvalidHandle;
  errorStream_ += text;
  return kErrSuccess;
}

// Closing only marks the handle; the record stays, and closing it again fails.
WinError SimProcess::CloseHandle(ProcessHandle process) {
  auto it = started_.find(process.value);
  if (it == started_.end() || !it->second.handleOpen) return kErrInvalidHandle;
  it->second.handleOpen = false;
  return kErrSuccess;
}

void SimProcess::SetFileVersion(const std::string& path, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  versions_[NameKey(files_.Absolute(path))] = {a, b, c, d};
}

void SimProcess::DeclareLibrary(const std::string& path, const std::vector<std::string>& exports) {
  const std::string absolute = files_.Absolute(path);
  if (!files_.Exists(absolute)) files_.AddFile(absolute, "MZ");
  // Declaring a library again replaces its exports but keeps its handle and its load count.
  Library& library = libraries_[NameKey(absolute)];
  library.path = absolute;
  library.exports = exports;
  if (!library.handle) {
    // Handles lie 0x10000 apart, leaving room for the export addresses derived from them.
    library.handle = nextLibrary_;
    nextLibrary_ += 0x10000;
  }
  handles_[library.handle] = NameKey(absolute);
}

void SimProcess::SetExportAction(const std::string& path, const std::string& exportName, std::function<void()> action) {
  auto it = libraries_.find(NameKey(files_.Absolute(path)));
  if (it != libraries_.end()) it->second.actions[exportName] = std::move(action);
}

int SimProcess::LoadedLibraryCount() const {
  int count = 0;
  for (const auto& [key, library] : libraries_) count += library.loads;
  return count;
}

WinError SimProcess::LoadLibrary(const std::string& path, LibraryHandle* library) {
  // Empty path is a parameter error; a missing file or a folder is module-not-found; an existing
  // but undeclared file is bad format.
  if (path.empty()) return kErrInvalidParameter;
  const std::string absolute = files_.Absolute(path);
  if (!files_.Exists(absolute) || files_.IsFolder(absolute)) return kErrModNotFound;
  auto it = libraries_.find(NameKey(absolute));
  if (it == libraries_.end()) return kErrBadExeFormat;
  // One module per library, counted, as Windows keeps it.
  ++it->second.loads;
  *library = LibraryHandle{it->second.handle};
  return kErrSuccess;
}

WinError SimProcess::GetProcAddress(LibraryHandle library, const std::string& name, ProcAddress* proc) {
  auto handle = handles_.find(library.value);
  // The library must have at least one outstanding load.
  if (handle == handles_.end() || libraries_.at(handle->second).loads == 0) return kErrModNotFound;
  const Library& lib = libraries_.at(handle->second);
  auto e = std::find(lib.exports.begin(), lib.exports.end(), name);
  if (e == lib.exports.end()) return kErrProcNotFound;
  // The address is the library handle plus one plus the export's index: the third export of a
  // library at handle H gets H + 3.
  const uintptr_t id = library.value + 1 + static_cast<uintptr_t>(e - lib.exports.begin());
  // Recorded so CallCommandExport can find the library and export name by address.
  procs_[id] = Proc{handle->second, name};
  *proc = ProcAddress{id};
  return kErrSuccess;
}

// An unknown address does nothing. Otherwise the call is logged with both handles in hex, then the
// export's action runs if one is set and non-empty.
void SimProcess::CallCommandExport(ProcAddress proc, WindowHandle window, ModuleHandle instance,
                                   const std::string& commandLine, int show) {
  auto it = procs_.find(proc.value);
  if (it == procs_.end()) return;
  Library& library = libraries_.at(it->second.library);
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " window 0x%llX instance 0x%llX",
                static_cast<unsigned long long>(window.value), static_cast<unsigned long long>(instance.value));
  std::string line = "process library call ";
  line += library.path;
  line += " ";
  line += it->second.name;
  line += numbers;
  line += " text \"";
  line += commandLine;
  line += "\" show ";
  line += std::to_string(show);
  calls_.push_back(std::move(line));
  if (auto action = library.actions.find(it->second.name); action != library.actions.end() && action->second) {
    action->second();
  }
}

// Each free undoes one load; once loads reach zero, GetProcAddress fails and further frees return
// invalid handle.
WinError SimProcess::FreeLibrary(LibraryHandle library) {
  auto handle = handles_.find(library.value);
  if (handle == handles_.end()) return kErrInvalidHandle;
  Library& lib = libraries_.at(handle->second);
  if (lib.loads == 0) return kErrInvalidHandle;
  --lib.loads;
  return kErrSuccess;
}

WinError SimProcess::GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) {
  (void)module;
  // The size must include room for the terminating NUL: a 10-character path needs at least 11.
  if (modulePath_.size() + 1 > size) return kErrInsufficientBuffer;
  *path = modulePath_;
  return kErrSuccess;
}

WinError SimProcess::CallGetColorDirectory(uint32_t size, std::string* folder) {
  // An empty colorDir_ stands for the colour library being unavailable.
  if (colorDir_.empty()) return kErrModNotFound;
  if (colorDir_.size() + 1 > size) return kErrInsufficientBuffer;
  *folder = colorDir_;
  return kErrSuccess;
}

// Returns the number of characters copied, not counting the NUL; the buffer is emptied first, so a
// missing id leaves an empty string.
int SimProcess::LoadString(ModuleHandle module, uint32_t id, char* buffer, int size) {
  (void)module;
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  auto it = strings_.find(id);
  if (it == strings_.end()) return 0;
  // Like the ANSI loader: the text ends at its first NUL and is cut to fit.
  std::string text = it->second.substr(0, it->second.find('\0'));
  // Example: text "Hello" with size 4 copies "Hel" and returns 3.
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

const char* SimProcess::CharNext(const char* text) {
  // Null and the terminating NUL are returned unchanged, so a loop stepping through text stops
  // there.
  if (text == nullptr || *text == '\0') return text;
  // Lead bytes of code page 936; one right before the NUL is stepped alone.
  unsigned char c = static_cast<unsigned char>(*text);
  if (doubleByte_ && IsLeadByte(c) && text[1] != '\0') return text + 2;
  return text + 1;
}

// The existence error comes before the version lookup; an existing file with no version set gives
// kErrResourceTypeNotFound.
WinError SimProcess::GetFileVersion(const std::string& path, uint16_t parts[4]) {
  if (WinError e = files_.ExistenceError(path)) return e;
  auto it = versions_.find(NameKey(files_.Absolute(path)));
  if (it == versions_.end()) return kErrResourceTypeNotFound;
  for (int i = 0; i < 4; ++i) parts[i] = it->second[i];
  return kErrSuccess;
}

}  // namespace prunex::platform::sim
