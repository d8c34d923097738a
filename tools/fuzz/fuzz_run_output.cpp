// The log and report names of a run (/LOG:, /REPORT:) on a simulated
// machine: resolved, checked, written to. Input: one byte of machine
// set-up, then the log's name, a line feed, the report's name.
//
// Whatever the names, the earlier lines of the log already on the machine
// stay, nothing but the two files in use changes, the two are never one
// file, and a refusal always says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_record.h"
#include "text/text.h"
#include "platform/sim/sim_machine.h"

namespace {

using namespace prunex;
using namespace prunex::platform;

constexpr char kLog[] = "C:\\prunex\\a.log";
constexpr char kEarlier[] = "+0.000s\tstart\tearlier\trun\r\n";

void Require(bool holds) {
  if (!holds) std::abort();
}

// Whether a dump line ("- file PATH ..." or "+ file PATH | ...") is of one
// of the files.
bool OfFile(const std::string& change, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    if (file.empty() || file.size() < 3) continue;
    const std::string head = FoldedKey("file " + file);
    const std::string line = FoldedKey(change);
    if (line.compare(2, head.size(), head) == 0 &&
        (line.size() == 2 + head.size() || line[2 + head.size()] == ' ')) {
      return true;
    }
  }
  return false;
}

// Lines of `before` missing from `after` ("- ") and new in it ("+ ").
std::vector<std::string> Changes(const std::string& before, const std::string& after) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> a = lines(before);
  const std::vector<std::string> b = lines(after);
  std::vector<std::string> gone;
  std::vector<std::string> made;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(made));
  std::vector<std::string> changes;
  for (const std::string& line : gone) changes.push_back("- " + line);
  for (const std::string& line : made) changes.push_back("+ " + line);
  return changes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t setup = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = text.find('\n');
  RunOutputFiles given{text.substr(0, cut), cut == std::string::npos ? std::string() : text.substr(cut + 1)};

  sim::SimMachine sim;
  sim.files.AddFile(kLog, kEarlier);
  sim.files.AddFile("C:\\prunex\\other\\a.log", "another program's\r\n");
  sim.files.AddFile("C:\\prunex\\ro.log", "kept\r\n", kFileAttributeReadOnly);
  sim.files.AddFolder("C:\\prunex\\sub");
  if (setup & 0x01) sim.files.SubstituteDrive('S', "C:\\prunex");
  if (setup & 0x02) sim.files.SetCurrentDirectory("C:\\prunex\\sub");
  if (setup & 0x04) sim.files.HoldOpen(kLog, kFileShareRead | kFileShareWrite);
  if (setup & 0x08) sim.files.HoldOpen(kLog, 0);
  if (setup & 0x10) sim.files.LimitFreeSpace((setup >> 5) * 40u);
  const std::string before = sim.Dump();

  RunRecorder recorder(sim.machine(), given, "/LOG:" + given.log + " /REPORT:" + given.report, nullptr);
  const OutputCheck check = recorder.Start("fuzz");
  recorder.Line("step", given.log, given.report);
  RunReport report;
  report.messages = recorder.Problems();
  recorder.WriteReport(report);

  const RunOutputFiles& used = recorder.Files();
  Require((check == OutputCheck::kUsable) == recorder.Problems().empty());
  for (const std::string& path : {used.log, used.report}) {
    if (path.empty()) continue;
    // Whole paths, within the limit of the file calls.
    Require(path.size() <= 259 && path.size() >= 3 && path[1] == ':' && path[2] == '\\');
  }
  if (!used.log.empty() && !used.report.empty()) {
    Require(!EqualsNoCase(sim.files.Absolute(used.log), sim.files.Absolute(used.report)));
  }
  // Nothing changed but the files in use.
  const std::vector<std::string> files{sim.files.Absolute(used.log), sim.files.Absolute(used.report), used.log,
                                       used.report};
  for (const std::string& change : Changes(before, sim.Dump())) Require(OfFile(change, files));
  // The earlier lines stay, first in the log, unless the log's file was
  // named as the report, which is replaced.
  sim.files.Release(kLog);
  std::string log;
  Require(sim.files.ReadWholeFile(kLog, kFileShareRead | kFileShareWrite, &log) == kErrSuccess);
  Require(log.rfind(kEarlier, 0) == 0 || (!used.report.empty() && EqualsNoCase(sim.files.Absolute(used.report), kLog)));
  return 0;
}
