#include "cleanup/load_run_entries.h"

#include <cstring>
#include <string>

#include "text/text.h"
#include "resources/string_ids.h"

namespace prunex {

using namespace platform;

namespace {

constexpr uint32_t kLoadLineSize = 256;

std::string Lowered(const char* text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
  return out;
}

bool RemoveFromLoadLine(IProfile& profile, const char* fileWord) {
  // Null arguments make the platform drop its cached copy of WIN.INI, so the
  // line read is the file's and the line written reaches it.
  profile.WriteProfileString(nullptr, nullptr, nullptr);
  char buffer[kLoadLineSize] = {};
  const uint32_t count = profile.GetProfileString("windows", "Load", "", buffer, kLoadLineSize);
  // A line that fills the buffer may have been cut by the read: writing it
  // back would lose the rest of it.
  if (count >= kLoadLineSize - 1) return false;

  const std::string line = Lowered(buffer);
  const std::string word = Lowered(fileWord);
  const size_t at = line.find(word);
  if (at == std::string::npos) return false;
  // Only the first occurrence is tested: a word that is part of a longer one
  // there leaves the line as it is.
  const size_t after = at + word.size();
  const bool startsWord = at == 0 || line[at - 1] == ' ';
  const bool endsWord = after == line.size() || line[after] == ' ';
  if (!startsWord || !endsWord) return false;
  const size_t cutEnd = after < line.size() ? after + 1 : after;
  const std::string rewritten = line.substr(0, at) + line.substr(cutEnd);

  const WinError written = profile.WriteProfileString("windows", "load", rewritten.c_str());
  profile.WriteProfileString(nullptr, nullptr, nullptr);
  return written == kErrSuccess;
}

bool DeleteRunValue(CleanupContext& context, const char* displayName) {
  // An empty path would open HKEY_LOCAL_MACHINE itself.
  const std::string runKey = context.strings.GetString(IDS_RUN_KEY);
  if (runKey.empty()) return false;
  IRegistry& registry = context.machine.registry;
  KeyHandle key;
  if (registry.OpenKey(kHkeyLocalMachine, runKey, kMaximumAllowed, &key) != kErrSuccess) return false;
  const bool deleted = registry.DeleteValue(key, displayName) == kErrSuccess;
  registry.CloseKey(key);
  return deleted;
}

}  // namespace

bool RemoveLoadRunEntry(CleanupContext& context, const char* displayName, const char* fileWord) {
  if (context.platform.GetPlatformFamily() == PF_WIN32S) {
    // An empty word would be found at the start of every line.
    if (IsEmptyText(fileWord)) return false;
    return RemoveFromLoadLine(context.machine.profile, fileWord);
  }
  // An empty name is the Run key's default value, no program's entry.
  if (IsEmptyText(displayName)) return false;
  return DeleteRunValue(context, displayName);
}

void RemoveLoadRunEntries(CleanupContext& context) {
  for (const FixedText& listed : context.database.removalPlan.deleteLoadRun) {
    FixedText entry = listed;
    char* displayName = entry.data();
    char* fileWord = SplitAt(displayName, ',');
    if (IsEmptyText(displayName) || IsEmptyText(fileWord)) continue;
    TrimChar(displayName, '"');
    TrimChar(fileWord, '"');
    RemoveLoadRunEntry(context, displayName, fileWord);
  }
}

}  // namespace prunex
