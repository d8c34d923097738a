/*
 * Runs "prunexctl compare". It parses the arguments, then reads the scope, expected and actual
 * files as machine descriptions. For each file it takes the "machineAfter" of a simulation report
 * when the file has one. Both machines are cut down to what the scope names, and the differences
 * from DescriptionDifferences go to `out`. The exit code tells the three outcomes apart.
 */
#include "tools/prunexctl/compare_command.h"

#include <algorithm>
#include <optional>

#include "tools/machine_description/description_compare.h"
#include "tools/machine_description/description_json.h"
#include "tools/machine_description/json_tree.h"
#include "tools/prunexctl/terminal_text.h"

namespace prunex::tools {

const char kCompareUsage[] =
    "       prunexctl compare --scope DESCRIPTION EXPECTED ACTUAL\n"
    "  compare: the two machines (descriptions, or the report of simulate --json, whose\n"
    "           machine afterwards is taken) over what DESCRIPTION names; the\n"
    "           differences, \"-\" expected only, \"+\" actual only; exit 1 when any\n";

namespace {

constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kBadArguments = 2;

// A description file, or a simulation report's machine afterwards.
bool ReadMachine(const std::string& file, platform::IFileSystem& files, machine::MachineDescription* out,
                 std::ostream& err) {
  std::string text;
  if (files.ReadWholeFile(file, platform::kFileShareRead, &text) != platform::kErrSuccess) {
    err << "prunexctl: " << EscapeControls(file) << ": cannot read it\n";
    return false;
  }
  machine::JsonValue json;
  // Parse errors report the line and column. File names and messages pass through EscapeControls,
  // so control characters in them cannot disturb the terminal.
  if (std::optional<machine::JsonError> error = machine::ParseJson(text, &json)) {
    err << "prunexctl: " << EscapeControls(file) << " (line " << error->line << ", column " << error->column
        << "): " << EscapeControls(error->message) << "\n";
    return false;
  }
  // Only a top-level object with a "machineAfter" member is read as a report. Any other document,
  // the scope file included, is read as a description.
  const machine::JsonValue* after = json.type == machine::JsonValue::Type::kObject ? json.Find("machineAfter") : nullptr;
  if (std::optional<machine::DescriptionError> error = machine::DescriptionFromJson(after ? *after : json, out)) {
    err << "prunexctl: " << EscapeControls(file) << ": " << EscapeControls(error->Text()) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int CompareCommand(const std::vector<std::string>& args, platform::IFileSystem& files, std::ostream& out,
                   std::ostream& err) {
  std::string scopeFile;
  std::vector<std::string> machines;
  // args[0] is "compare" and is skipped. The last --scope wins. A --scope with no value after it
  // falls through to the unknown-option error, and any other argument starting with '-' is refused
  // the same way.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--scope" && i + 1 < args.size()) {
      scopeFile = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      err << "prunexctl: unknown option " << args[i] << "\n" << kCompareUsage;
      return kBadArguments;
    } else {
      machines.push_back(args[i]);
    }
  }
  if (scopeFile.empty() || machines.size() != 2) {
    err << "prunexctl: compare needs --scope and two machines\n" << kCompareUsage;
    return kBadArguments;
  }
  machine::MachineDescription scope, expected, actual;
  // Reading stops at the first file that fails, so only that file's error is printed.
  if (!ReadMachine(scopeFile, files, &scope, err) || !ReadMachine(machines[0], files, &expected, err) ||
      !ReadMachine(machines[1], files, &actual, err)) {
    return kBadArguments;
  }
  const std::string differences =
      machine::DescriptionDifferences(machine::WithinScope(expected, scope), machine::WithinScope(actual, scope));
  out << differences;
  if (differences.empty()) return kSame;
  // The count of places is the number of newline characters in the output, one per difference
  // line.
  const size_t places = static_cast<size_t>(std::count(differences.begin(), differences.end(), '\n'));
  err << "prunexctl: the machines differ in " << places << (places == 1 ? " place" : " places") << "\n";
  return kDifferent;
}

}  // namespace prunex::tools
