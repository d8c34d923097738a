/*
 * Implements "prunexctl plan", and routes the tool's other commands, printing as JSON what the
 * program would plan to remove. RunPrunexctl wraps RunCommand, which hands "compare", "lint" and
 * "simulate" to their own commands and parses the arguments for "plan". A plan either runs the
 * program's loading sequence on a machine (a described simulation or the live one) behind a
 * windowless interface, or loads the given scripts and folders into a CProfileDatabase along with
 * optional printer records from a JSON file. Either way the database prepares its complete plan
 * and builds the removal plan, and PlanJson turns profiles, plans, printers and flags into one
 * document. Texts the program holds in the ANSI code page are converted to UTF-8 for output, and
 * printer texts from UTF-8 to ANSI for input.
 */
#include "tools/prunexctl/plan_command.h"

#include <algorithm>
#include <cctype>
#include <list>
#include <optional>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/cmd_line_options.h"
#include "foundation/platform_info.h"
#include "foundation/string_loader.h"
#include "printing/printer_inventory.h"
#include "platform/sim/sim_machine.h"
#include "tools/prunexctl/console_ui.h"
#include "tools/prunexctl/machine_loading.h"
#include "tools/prunexctl/compare_command.h"
#include "tools/prunexctl/lint_command.h"
#include "tools/prunexctl/script_paths.h"
#include "tools/prunexctl/terminal_text.h"
#include "tools/prunexctl/simulate_command.h"
#include "text/text.h"
#include "script/profile_database.h"
#include "script/script_parser.h"
#include "tools/prunexctl/text_encoding.h"

namespace prunex::tools {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kUsage[] =
    "usage: prunexctl plan [--printers FILE] [--cmdline TEXT] [--family nt|9x|win32s] [--major N] SCRIPT...\n"
    "       prunexctl plan --machine FILE [--cmdline TEXT]\n"
    "       prunexctl plan --live [--cmdline TEXT]          (Windows)\n"
    "  SCRIPT  an uninstall script, or a folder searched for \"Qunz__7K.unv\"\n"
    "  --printers FILE  JSON array of printer records (fields of InstalledPrinterInfo)\n"
    "  --cmdline TEXT   the program's command-line options, e.g. \"/UNDISG\"\n"
    "  --family F       platform family the plan is made for (default nt)\n"
    "  --major N        platform major version, choosing the scanner key (default 6)\n"
    "  --machine FILE   scripts and printers from a simulated machine (a machine description)\n"
    "  --live           scripts and printers from this machine; nothing is changed\n";

// The arguments fall into two exclusive modes: a machine source (`machineFile` or `live`), or
// `scripts` with optional printers, family and major.
struct PlanArgs {
  std::optional<std::string> printersFile;
  std::string commandLine;
  PlatformFamily family = PF_WINNT;
  uint32_t major = 6;
  // This is set whenever --family or --major appears, even with the default value, so ParseArgs
  // can refuse either one alongside a machine source.
  bool familyOrMajorGiven = false;
  std::vector<std::string> scripts;
  std::optional<std::string> machineFile;
  bool live = false;
};

// Returns the parsed arguments, or an error text for the usage message.
std::optional<std::string> ParseArgs(const std::vector<std::string>& args, PlanArgs* plan) {
  // After "--", every argument is a script, even one that begins with '-'.
  bool optionsDone = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An argument shorter than two characters, or one not beginning with '-', is a script. A lone
    // "-" is therefore a path, and an empty argument falls here and is refused.
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      if (a.empty()) return std::string("a SCRIPT cannot be an empty path");
      plan->scripts.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
      continue;
    }
    if (a == "--live") {
      plan->live = true;
      continue;
    }
    // Only these five options take a value. The value is the next argument whatever it looks like,
    // so "--cmdline --live" sets the command line to "--live".
    if (a != "--machine" && a != "--printers" && a != "--cmdline" && a != "--family" && a != "--major") return "unknown option " + a;
    if (i + 1 >= args.size()) return "missing value after " + a;
    const std::string& value = args[++i];
    if (a == "--machine") {
      if (value.empty()) return std::string("--machine needs a file name");
      plan->machineFile = value;
    } else if (a == "--printers") {
      plan->printersFile = value;
    } else if (a == "--cmdline") {
      plan->commandLine = value;
    } else if (a == "--family") {
      plan->familyOrMajorGiven = true;
      if (EqualsNoCase(value, "nt")) {
        plan->family = PF_WINNT;
      } else if (EqualsNoCase(value, "9x")) {
        plan->family = PF_WIN9X;
      } else if (EqualsNoCase(value, "win32s")) {
        plan->family = PF_WIN32S;
      } else {
        return "unknown family " + value + " (nt, 9x or win32s)";
      }
    } else {
      plan->familyOrMajorGiven = true;
      // Only digits are allowed, so a sign is refused, and at most nine of them keep the value
      // below 10^9, inside uint32_t. std::stoul can then neither throw nor wrap. For example,
      // "4294967296" (ten digits) is refused.
      if (value.empty() || value.size() > 9 ||
          !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return "--major needs a whole number, not " + value;
      }
      plan->major = static_cast<uint32_t>(std::stoul(value));
    }
  }
  // The modes are checked only after every argument is read, so options may come in any order.
  if (plan->machineFile || plan->live) {
    // The machine says where its scripts are, which printers it has and
    // which Windows it runs.
    if (plan->machineFile && plan->live) return std::string("--machine and --live exclude each other");
    const char* source = plan->live ? "--live" : "--machine";
    if (!plan->scripts.empty()) return std::string("no SCRIPT with ") + source + ": the machine's own scripts are read";
    if (plan->printersFile) return std::string("--printers does not go with ") + source;
    if (plan->familyOrMajorGiven) return std::string("--family and --major do not go with ") + source;
    return std::nullopt;
  }
  // Without a machine source, at least one script is required.
  if (plan->scripts.empty()) return "no SCRIPT given";
  return std::nullopt;
}

// Finds the first place where the text is not JSON the tool can hold,
// numbers out of range included: the library reports those without a place.
class JsonChecker : public Json::json_sax_t {
 public:
  // Every value callback accepts, so this pass builds nothing and only stops at the first error
  // the library reports.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Returning false ends the parse, and sax_parse then returns false. For example, a token "1e999"
  // reported at position 12 gives a start of 7. std::min keeps the subtraction from going below
  // zero when the token is longer than the position.
  bool parse_error(std::size_t position, const std::string& lastToken,
                   const nlohmann::detail::exception& e) override {
    // The position is just past the token; the place to name is its start.
    position_ = position - std::min(position, lastToken.size());
    what_ = e.what();
    return false;
  }

  // Empty when the text was accepted; else the error with its line and
  // column, in the library's words for syntax errors.
  std::string Error(std::string_view text) const {
    if (what_.empty()) return {};
    // Drop the library's exception tag ("[json.exception.parse_error.101] ").
    size_t tag = what_.find("] ");
    std::string what = tag == std::string::npos ? what_ : what_.substr(tag + 2);
    // Syntax errors already name their own line and column, so they are returned unchanged. Other
    // errors, such as a number out of range, get a place worked out here from `position_`.
    if (what.rfind("parse error", 0) == 0) return what;
    std::string_view before = text.substr(0, std::min(position_, text.size()));
    size_t lineStart = before.rfind('\n');
    size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    size_t column = 1 + (lineStart == std::string_view::npos ? before.size() : before.size() - lineStart - 1);
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
  }

 private:
  // A byte offset into the parsed text.
  std::size_t position_ = 0;
  std::string what_;
};

// `file` arrives already escaped. Other errors show their numeric code.
std::string ReadError(const std::string& file, platform::WinError error) {
  switch (error) {
    case platform::kErrFileNotFound:
    case platform::kErrPathNotFound:
      return file + ": cannot open the printers file: it does not exist";
    case platform::kErrAccessDenied:
      return file + ": cannot open the printers file: not a readable file";
    default:
      return file + ": cannot read the printers file (error " + std::to_string(error) + ")";
  }
}

// The records of a parsed printers file.
std::optional<std::string> PrinterRecords(const TextEncoding& encoding, const Json& doc, const std::string& file,
                                          std::list<InstalledPrinterInfo>* printers) {
  if (!doc.is_array()) return file + ": line 1: expected a JSON array of printer records";

  struct TextField {
    const char* key;
    // Pointers to members let one loop fill whichever field the record's key names.
    FixedText InstalledPrinterInfo::*field;
  };
  static const TextField kTexts[] = {
      {"printerName", &InstalledPrinterInfo::printerName},
      {"driverName", &InstalledPrinterInfo::driverName},
      {"aliasName", &InstalledPrinterInfo::aliasName},
      {"serverName", &InstalledPrinterInfo::serverName},
  };
  struct FlagField {
    const char* key;
    int32_t InstalledPrinterInfo::*field;
  };
  static const FlagField kFlags[] = {
      {"isVelaprint", &InstalledPrinterInfo::isVelaprint},     {"isDefault", &InstalledPrinterInfo::isDefault},
      {"keepInstalled", &InstalledPrinterInfo::keepInstalled}, {"isForeign", &InstalledPrinterInfo::isForeign},
      {"isRemoved", &InstalledPrinterInfo::isRemoved},         {"isListed", &InstalledPrinterInfo::isListed},
  };

  // Records are numbered from 1 in messages.
  size_t index = 0;
  for (const Json& record : doc) {
    ++index;
    std::string where = file + ": record " + std::to_string(index);
    if (!record.is_object()) return where + ": expected an object";
    InstalledPrinterInfo printer;
    for (const auto& [key, value] : record.items()) {
      std::string at = where + ", key \"" + key + "\": ";
      bool known = false;
      // A key counts as known if it matches either table. Any other key stops the whole read.
      for (const TextField& t : kTexts) {
        if (key != t.key) continue;
        known = true;
        if (!value.is_string()) return at + "expected a string";
        std::string ansi;
        // The conversion fails when a character has no form in the ANSI code page.
        if (!encoding.Utf8ToAnsi(value.get<std::string>(), &ansi)) return at + "not representable in the ANSI code page";
        // The length limit applies to the converted ANSI bytes, not the UTF-8 input.
        if (ansi.size() > FixedText::kMaxLength) return at + "longer than 259 characters";
        // A NUL byte would cut the fixed text short, so it is refused rather than stored.
        if (ansi.find('\0') != std::string::npos) return at + "contains a NUL character";
        (printer.*t.field).Assign(ansi);
      }
      for (const FlagField& f : kFlags) {
        if (key != f.key) continue;
        known = true;
        if (value.is_boolean()) {
          printer.*f.field = value.get<bool>() ? 1 : 0;
        } else if (value.is_number_integer() && (value.get<int64_t>() == 0 || value.get<int64_t>() == 1)) {
          printer.*f.field = static_cast<int32_t>(value.get<int64_t>());
        } else {
          return at + "expected 0, 1, true or false";
        }
      }
      if (!known) return at + "not a field of a printer record";
    }
    // A record is appended only once all its keys have passed. Records before a failing one are
    // already in `printers`.
    printers->push_back(printer);
  }
  return std::nullopt;
}

// Reads the printer records; on failure the message names the file and the
// place in it.
std::optional<std::string> ReadPrinters(platform::IFileSystem& files, const TextEncoding& encoding,
                                        const std::string& file,
                                        std::list<InstalledPrinterInfo>* printers) {
  // An empty name is refused before any read is tried.
  if (file.empty()) return std::string("--printers needs a file name, not an empty text");
  // The name as the messages show it: on one line, whatever it holds.
  const std::string named = EscapeControls(file);
  std::string text;
  if (platform::WinError error = files.ReadWholeFile(file, platform::kFileShareRead, &text);
      error != platform::kErrSuccess) {
    return ReadError(named, error);
  }
  // Checking first gives located messages. Only text that passed the check is parsed into a
  // document.
  JsonChecker checker;
  if (!Json::sax_parse(text, &checker)) return named + ": " + checker.Error(text);
  try {
    return PrinterRecords(encoding, Json::parse(text), named, printers);
  } catch (const Json::exception& e) {
    // The checker has passed the text; whatever the library still refuses
    // is reported, never left to end the program.
    return named + ": " + e.what();
  }
}

std::string Utf8(const TextEncoding& encoding, const FixedText& text) { return encoding.AnsiToUtf8(text.str()); }

// Builds one array per entry of kProfileLists, keyed by that entry's name. ordered_json keeps the
// keys in the table's order.
Json Lists(const TextEncoding& encoding, const CUninstallProfile& profile) {
  Json out = Json::object();
  for (const ProfileListField& f : kProfileLists) {
    Json list = Json::array();
    for (const FixedText& entry : profile.*f.list) list.push_back(Utf8(encoding, entry));
    out[f.name] = std::move(list);
  }
  return out;
}

Json ProfileJson(const TextEncoding& encoding, const CUninstallProfile& p) {
  Json out = Json::object();
  out["name"] = Utf8(encoding, p.name);
  out["isManufacturer"] = p.isManufacturer;
  out["isCatchAll"] = p.isCatchAll;
  out["isIgnore"] = p.isIgnore;
  out["number"] = p.number;
  out["sectionBase"] = Utf8(encoding, p.sectionBase);
  out["scriptPath"] = Utf8(encoding, p.scriptPath);
  Json lists = Lists(encoding, p);
  // The list arrays are added at the top level, after the scalar fields.
  for (auto& [key, value] : lists.items()) out[key] = value;
  return out;
}

Json PrinterJson(const TextEncoding& encoding, const InstalledPrinterInfo& p) {
  return Json{{"printerName", Utf8(encoding, p.printerName)}, {"driverName", Utf8(encoding, p.driverName)},
              {"aliasName", Utf8(encoding, p.aliasName)},     {"serverName", Utf8(encoding, p.serverName)},
              {"isVelaprint", p.isVelaprint},       {"isDefault", p.isDefault},
              {"keepInstalled", p.keepInstalled},   {"isForeign", p.isForeign},
              {"isRemoved", p.isRemoved},           {"isListed", p.isListed}};
}

// Off Windows, a backslash is chosen only when the path has backslashes and no slashes. "C:\s"
// gets '\\', while "/tmp/s" or a mixed "a\\b/c" gets '/'.
char Separator(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return '\\';
#else
  return path.find('\\') != std::string::npos && path.find('/') == std::string::npos ? '\\' : '/';
#endif
}

// Scripts are loaded into `db` in the order of `paths`. Each record keeps whatever failure text
// LoadUninstallScript wrote.
Json LoadScripts(CProfileDatabase& db, const EntryList& paths, platform::IFileSystem& files,
                 platform::IProfile& profileReader, const TextEncoding& encoding) {
  Json scripts = Json::array();
  for (const FixedText& path : paths) {
    std::string failure;
    bool loaded = LoadUninstallScript(db, path.c_str(), files, profileReader, &failure);
    scripts.push_back(Json{{"path", Utf8(encoding, path)}, {"loaded", loaded}, {"failure", failure}});
  }
  return scripts;
}

// The plan's output; `messages` (the texts of message boxes the program
// would have shown) appear only when there are some.
Json PlanJson(const TextEncoding& encoding, const CProfileDatabase& db, Json scripts,
              const std::vector<std::string>& messages) {
  // Keys appear in the output in the order they are inserted here.
  Json result = Json::object();
  result["scripts"] = std::move(scripts);
  Json profiles = Json::array();
  for (const CUninstallProfile& p : db.profiles) profiles.push_back(ProfileJson(encoding, p));
  result["profiles"] = std::move(profiles);
  result["completePlan"] = Lists(encoding, db.completePlan);
  result["keepSet"] = Lists(encoding, db.keepSet);
  result["removalPlan"] = Lists(encoding, db.removalPlan);
  Json printers = Json::array();
  for (const InstalledPrinterInfo& p : db.printers) printers.push_back(PrinterJson(encoding, p));
  result["printers"] = std::move(printers);
  result["keptPrinterCount"] = db.keptPrinterCount;
  result["removedPrinterCount"] = db.removedPrinterCount;
  result["aliasToolStays"] = db.aliasToolStays;
  result["pickPrinters"] = db.pickPrinters;
  result["removeOemInf"] = db.removeOemInf;
  result["oemInfMatchLineNumber"] = db.oemInfMatchLineNumber;
  result["oemInfMatchLineString"] = Utf8(encoding, db.oemInfMatchLineString);
  result["uninstallScanner"] = db.uninstallScanner;
  result["scannerProductKey"] = Utf8(encoding, db.scannerProductKey);
  if (!messages.empty()) {
    Json texts = Json::array();
    // Message texts are held in ANSI and are converted like every other text.
    for (const std::string& m : messages) texts.push_back(encoding.AnsiToUtf8(m));
    result["messages"] = std::move(texts);
  }
  return result;
}

void Print(std::ostream& out, const Json& result) {
  // Texts that are not valid UTF-8 (bytes of another code page on a host
  // without conversion) print as U+FFFD rather than stopping the output.
  out << result.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

// What the loading sequence would make of a machine: its scripts from the
// four folders, the complete plan, the printer inventory under the given
// options, and the removal plan for the printers it offers. The machine's
// message boxes are taken by a windowless interface, so nothing is shown and
// nothing is asked; every other call reads.
int PlanOnMachine(platform::Machine& machine, const PlanArgs& plan, const TextEncoding& encoding,
                  std::ostream& out, std::ostream& err) {
  // The ConsoleUi collects the texts of message boxes instead of showing them.
  ConsoleUi ui;
  // This copies the machine's interfaces, replacing only the user interface with `ui`. The braces
  // follow the order of Machine's members, so that order has to match.
  platform::Machine windowless{machine.system,   machine.process,  machine.resources, machine.text,
                               machine.libraries, machine.files,   machine.registry,  machine.services,
                               machine.shell,    machine.spooler,  machine.printers,  machine.drivers,
                               machine.devices,  machine.profile,  ui,                machine.setup,
                               machine.monitors, machine.dde,     machine.menus,     machine.graphics, machine.listViews};
  // In this mode, the platform family and major version come from the machine's own system
  // interface.
  CPlatformInfo platformInfo(windowless.system);
  CProfileDatabase db(platformInfo.GetPlatformFamily(), platformInfo.Version().majorVersion);
  CCmdLineOptions options;
  options.ParseCommandLine(plan.commandLine.c_str());
  CStringLoader strings(windowless);
  Json scripts = Json::array();
  // No owner is passed, so the default window handle owns any message boxes.
  for (const ScriptLoad& s : LoadForRemoval(windowless, options, platformInfo, strings, db)) {
    scripts.push_back(Json{{"path", encoding.AnsiToUtf8(s.path)}, {"loaded", s.loaded}, {"failure", s.failure}});
  }
  // The removal plan is built after LoadForRemoval has taken the inventory, so it sees the
  // printers.
  db.BuildRemovalPlan();

  // The JSON is printed first, with its messages, even when the run then fails.
  Print(out, PlanJson(encoding, db, std::move(scripts), ui.Messages()));
  // The inventory speaks only when the spooler cannot be reached: the plan
  // then lacks the printers, and a dry run that says so must not pass.
  if (!ui.Messages().empty()) {
    for (const std::string& m : ui.Messages()) err << "prunexctl: " << encoding.AnsiToUtf8(m) << "\n";
    return kExitFailure;
  }
  return kExitOk;
}

// The same on a simulated machine loaded from a machine description.
int PlanOnDescribedMachine(const std::string& file, const PlanArgs& plan, platform::IFileSystem& files,
                           const TextEncoding& encoding, std::ostream& out, std::ostream& err) {
  platform::sim::SimMachine sim;
  // If the description cannot be loaded, the error has already gone to `err`.
  if (!LoadDescribedMachine(file, files, sim, err)) return kExitFailure;
  return PlanOnMachine(sim.machine(), plan, encoding, out, err);
}

int RunCommand(const std::vector<std::string>& args, platform::IFileSystem& files,
               platform::IProfile& profileReader, const TextEncoding& encoding, platform::Machine* live,
               std::ostream& out, std::ostream& err) {
  // With no arguments, the usage goes to `err` with the usage exit code; an explicit help request
  // sends it to `out` with success.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? err : out) << kUsage << kSimulateUsage << kCompareUsage << kLintUsage;
    return args.empty() ? kExitUsage : kExitOk;
  }
  // Compare and lint receive the full argument list, including the command's name.
  if (args[0] == "compare") return CompareCommand(args, files, out, err);
  if (args[0] == "lint") return LintCommand(args, files, profileReader, out, err);
  if (args[0] == "simulate") {
    // Only "simulate" followed by a single help flag prints help here; anything else goes to
    // SimulateCommand.
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
      out << kUsage << kSimulateUsage;
      return kExitOk;
    }
    return SimulateCommand(args, files, encoding, out, err);
  }
  if (args[0] != "plan") {
    err << "prunexctl: unknown command " << args[0] << "\n" << kUsage << kSimulateUsage << kCompareUsage << kLintUsage;
    return kExitUsage;
  }
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
    out << kUsage;
    return kExitOk;
  }
  PlanArgs plan;
  // A parse error prints its text followed by the plan usage.
  if (std::optional<std::string> error = ParseArgs(args, &plan)) {
    err << "prunexctl: " << *error << "\n" << kUsage;
    return kExitUsage;
  }

  if (plan.live) {
    // `live` is null when the caller has no live machine to offer.
    if (live == nullptr) {
      err << "prunexctl: --live reads the machine it runs on: use prunexctl.exe on Windows\n";
      return kExitUsage;
    }
    return PlanOnMachine(*live, plan, encoding, out, err);
  }
  if (plan.machineFile) return PlanOnDescribedMachine(*plan.machineFile, plan, files, encoding, out, err);

  // Every path made full before the first folder search moves the current
  // folder, and checked against the program's record before any is read.
  struct Source {
    std::string full;
    bool folder;
  };
  std::vector<Source> sources;
  for (const std::string& script : plan.scripts) {
    std::string error;
    // Each script path is made full here, before any folder search moves the current folder.
    std::optional<std::string> full = FullPath(files, script, &error);
    if (!full) {
      err << "prunexctl: " << error << "\n";
      return kExitUsage;
    }
    uint32_t attributes = 0;
    // A path whose attributes cannot be read is taken as a script file, so its failure shows up
    // later as a failed script load.
    const bool folder = files.GetFileAttributes(*full, &attributes) == platform::kErrSuccess &&
                        (attributes & platform::kFileAttributeDirectory);
    // A folder gets one trailing separator, for example "/tmp/s" becomes "/tmp/s/". The length
    // check then counts that separator.
    if (folder && !full->empty() && full->back() != '/' && full->back() != '\\') *full += Separator(*full);
    std::optional<std::string> tooLong =
        folder ? ScriptFolderTooLong(script, *full, kScriptFileName) : ScriptPathTooLong(script, *full);
    if (tooLong) {
      err << "prunexctl: " << *tooLong << "\n";
      return kExitUsage;
    }
    sources.push_back(Source{std::move(*full), folder});
  }
  // This mode uses the family and major from the arguments, which default to nt and 6.
  CProfileDatabase db(plan.family, plan.major);
  if (plan.printersFile) {
    // Printers are read before any script. A bad printers file ends the run without printing a
    // plan.
    if (std::optional<std::string> error = ReadPrinters(files, encoding, *plan.printersFile, &db.printers)) {
      err << "prunexctl: " << *error << "\n";
      return kExitFailure;
    }
  }

  // The folder searches move the current folder and put it back here.
  std::string startFolder;
  // The folder searches use `startFolder` to return the current folder to where it was.
  files.GetCurrentDirectory(32768, &startFolder);
  EntryList paths;
  for (const Source& source : sources) {
    if (source.folder) {
      FindScriptFiles(paths, source.full.c_str(), kScriptFileName, files, startFolder.c_str());
    } else {
      paths.Append(source.full.c_str());
    }
  }
  // Sorting after every source is gathered puts direct files and found files into one order that
  // does not depend on the order of the arguments.
  SortScriptPaths(paths);

  // Scripts are loaded into `db` in that sorted order.
  Json scripts = LoadScripts(db, paths, files, profileReader, encoding);
  CCmdLineOptions options;
  options.ParseCommandLine(plan.commandLine.c_str());
  // The complete plan follows the /UNDISG option, as in the machine mode.
  db.PrepareCompletePlan(options.HasOption("UNDISG"));
  db.BuildRemovalPlan();
  // This mode has no user interface, so there are no messages to print.
  Print(out, PlanJson(encoding, db, std::move(scripts), {}));
  return kExitOk;
}

}  // namespace

int RunPrunexctl(const std::vector<std::string>& args, platform::IFileSystem& files,
                 platform::IProfile& profileReader, platform::ICodePages& codePages, std::ostream& out,
                 std::ostream& err, platform::Machine* live) {
  // The TextEncoding is built over `codePages` and lives for the length of this call.
  int code = RunCommand(args, files, profileReader, TextEncoding(codePages), live, out, err);
  // A plan cut short by a full disk must not pass for a whole one.
  if (!out.flush()) {
    err << "prunexctl: cannot write the output\n";
    return kExitFailure;
  }
  return code;
}

}  // namespace prunex::tools
