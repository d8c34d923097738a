// The INI cut on any bytes. The input's first line names the section and the
// key ("section,key"); the rest is the file. Whatever the bytes, a cut takes
// out one piece only: from the key at the start of a line (after blanks),
// followed by blanks and "=", through its line feed or the end, and every
// other byte stays in order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cleanup/ini_entries.h"
#include "text/text.h"
#include "platform/sim/sim_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t feed = input.find('\n');
  if (feed == std::string::npos) return 0;
  const std::string names = input.substr(0, feed);
  const size_t comma = names.find(',');
  if (comma == std::string::npos) return 0;
  // The step takes both names as C texts: they end at a NUL.
  const std::string section = names.substr(0, comma).c_str();
  const std::string key = names.substr(comma + 1).c_str();
  const std::string content = input.substr(feed + 1);

  prunex::platform::sim::SimMachine sim;
  const char* path = "C:\\windows\\fuzz.ini";
  sim.files.AddFile(path, content);
  prunex::FindIniEntry(sim.machine(), path, section.c_str(), key.c_str());
  const bool cut = prunex::CutIniEntry(sim.machine(), path, section.c_str(), key.c_str());
  const std::string after = sim.files.Contents(path);
  if (!cut) {
    if (after != content) __builtin_trap();
    return 0;
  }
  if (key.empty() || section.empty() || after.size() >= content.size()) __builtin_trap();
  const size_t removed = content.size() - after.size();
  size_t common = 0;
  while (common < after.size() && after[common] == content[common]) ++common;
  // Some place where one piece went, with the rest unchanged on both sides,
  // must hold a whole line of the key.
  for (size_t at = 0; at <= common; ++at) {
    if (content.compare(at + removed, std::string::npos, after, at, std::string::npos) != 0) continue;
    const std::string piece = content.substr(at, removed);
    size_t lineStart = at;
    while (lineStart > 0 && (content[lineStart - 1] == ' ' || content[lineStart - 1] == '\t')) --lineStart;
    if (lineStart > 0 && content[lineStart - 1] != '\n') continue;
    // The key's own line: the key (without the blanks around it), blanks,
    // then "=".
    std::string_view name(key);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name.empty() || piece.size() < name.size() ||
        !prunex::EqualsNoCase(std::string_view(piece).substr(0, name.size()), name)) {
      continue;
    }
    const size_t equals = piece.find_first_not_of(" \t", name.size());
    if (equals == std::string::npos || piece[equals] != '=') continue;
    const size_t pieceFeed = piece.find('\n');
    const bool wholeLine = pieceFeed == std::string::npos ? at + removed == content.size() : pieceFeed + 1 == piece.size();
    if (wholeLine) return 0;
  }
  __builtin_trap();
}
