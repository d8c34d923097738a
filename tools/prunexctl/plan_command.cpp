#include "tools/prunexctl/plan_command.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <optional>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/cmd_line_options.h"
#include "common/text.h"
#include "script/profile_database.h"
#include "script/script_parser.h"
#include "tools/prunexctl/text_encoding.h"

namespace prunex::tools {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kUsage[] =
    "usage: prunexctl plan [--printers FILE] [--cmdline TEXT] [--family nt|9x|win32s] [--major N] SCRIPT...\n"
    "  SCRIPT  an uninstall script, or a folder searched for \"Qunz__7K.unv\"\n"
    "  --printers FILE  JSON array of printer records (fields of InstalledPrinterInfo)\n"
    "  --cmdline TEXT   the program's command-line options, e.g. \"/UNDISG\"\n"
    "  --family F       platform family the plan is made for (default nt)\n"
    "  --major N        platform major version, choosing the scanner key (default 6)\n";

struct PlanArgs {
  std::string printersFile;
  std::string commandLine;
  PlatformFamily family = PF_WINNT;
  uint32_t major = 6;
  std::vector<std::string> scripts;
};

// Returns the parsed arguments, or an error text for the usage message.
std::optional<std::string> ParseArgs(const std::vector<std::string>& args, PlanArgs* plan) {
  bool optionsDone = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsDone || a.size() < 2 || a[0] != '-') {
      plan->scripts.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
      continue;
    }
    if (a != "--printers" && a != "--cmdline" && a != "--family" && a != "--major") return "unknown option " + a;
    if (i + 1 >= args.size()) return "missing value after " + a;
    const std::string& value = args[++i];
    if (a == "--printers") {
      plan->printersFile = value;
    } else if (a == "--cmdline") {
      plan->commandLine = value;
    } else if (a == "--family") {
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
      if (value.empty() || value.size() > 9 ||
          !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return "--major needs a whole number, not " + value;
      }
      plan->major = static_cast<uint32_t>(std::stoul(value));
    }
  }
  if (plan->scripts.empty()) return "no SCRIPT given";
  return std::nullopt;
}

// Reads the printer records; on failure the message names the file and the
// place in it.
std::optional<std::string> ReadPrinters(const std::string& file, std::list<InstalledPrinterInfo>* printers) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return file + ": cannot open the printers file";
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return file + ": cannot read the printers file";
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The library's text already names line and column ("parse error at
    // line 3, column 5: ..."); drop its exception tag.
    std::string what = e.what();
    size_t tag = what.find("] ");
    return file + ": " + (tag == std::string::npos ? what : what.substr(tag + 2));
  }
  if (!doc.is_array()) return file + ": line 1: expected a JSON array of printer records";

  struct TextField {
    const char* key;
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

  size_t index = 0;
  for (const Json& record : doc) {
    ++index;
    std::string where = file + ": record " + std::to_string(index);
    if (!record.is_object()) return where + ": expected an object";
    InstalledPrinterInfo printer;
    for (const auto& [key, value] : record.items()) {
      std::string at = where + ", key \"" + key + "\": ";
      bool known = false;
      for (const TextField& t : kTexts) {
        if (key != t.key) continue;
        known = true;
        if (!value.is_string()) return at + "expected a string";
        std::string ansi;
        if (!Utf8ToAnsi(value.get<std::string>(), &ansi)) return at + "not representable in the ANSI code page";
        if (ansi.size() > FixedText::kMaxLength) return at + "longer than 259 characters";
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
    printers->push_back(printer);
  }
  return std::nullopt;
}

std::string Utf8(const FixedText& text) { return AnsiToUtf8(text.str()); }

Json Lists(const CUninstallProfile& profile) {
  Json out = Json::object();
  for (const ProfileListField& f : kProfileLists) {
    Json list = Json::array();
    for (const FixedText& entry : profile.*f.list) list.push_back(Utf8(entry));
    out[f.name] = std::move(list);
  }
  return out;
}

Json ProfileJson(const CUninstallProfile& p) {
  Json out = Json::object();
  out["name"] = Utf8(p.name);
  out["isManufacturer"] = p.isManufacturer;
  out["isCatchAll"] = p.isCatchAll;
  out["isIgnore"] = p.isIgnore;
  out["number"] = p.number;
  out["sectionBase"] = Utf8(p.sectionBase);
  out["scriptPath"] = Utf8(p.scriptPath);
  Json lists = Lists(p);
  for (auto& [key, value] : lists.items()) out[key] = value;
  return out;
}

Json PrinterJson(const InstalledPrinterInfo& p) {
  return Json{{"printerName", Utf8(p.printerName)}, {"driverName", Utf8(p.driverName)},
              {"aliasName", Utf8(p.aliasName)},     {"serverName", Utf8(p.serverName)},
              {"isVelaprint", p.isVelaprint},       {"isDefault", p.isDefault},
              {"keepInstalled", p.keepInstalled},   {"isForeign", p.isForeign},
              {"isRemoved", p.isRemoved},           {"isListed", p.isListed}};
}

char Separator(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return '\\';
#else
  return path.find('\\') != std::string::npos && path.find('/') == std::string::npos ? '\\' : '/';
#endif
}

std::string FullPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

}  // namespace

int RunPrunexctl(const std::vector<std::string>& args, platform::IFileSystem& files,
                 platform::IProfile& profileReader, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? err : out) << kUsage;
    return args.empty() ? kExitUsage : kExitOk;
  }
  if (args[0] != "plan") {
    err << "prunexctl: unknown command " << args[0] << "\n" << kUsage;
    return kExitUsage;
  }
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
    out << kUsage;
    return kExitOk;
  }
  PlanArgs plan;
  if (std::optional<std::string> error = ParseArgs(args, &plan)) {
    err << "prunexctl: " << *error << "\n" << kUsage;
    return kExitUsage;
  }

  CProfileDatabase db(plan.family, plan.major);
  if (!plan.printersFile.empty()) {
    if (std::optional<std::string> error = ReadPrinters(plan.printersFile, &db.printers)) {
      err << "prunexctl: " << *error << "\n";
      return kExitPrintersFile;
    }
  }

  // The folder searches move the current folder and put it back here.
  std::string startFolder;
  files.GetCurrentDirectory(32768, &startFolder);
  EntryList paths;
  for (const std::string& script : plan.scripts) {
    std::string full = FullPath(script);
    uint32_t attributes = 0;
    if (files.GetFileAttributes(full, &attributes) == platform::kErrSuccess &&
        (attributes & platform::kFileAttributeDirectory)) {
      if (full.back() != '/' && full.back() != '\\') full += Separator(full);
      FindScriptFiles(paths, full.c_str(), kScriptFileName, files, startFolder.c_str());
    } else {
      paths.Append(full.c_str());
    }
  }
  SortScriptPaths(paths);

  Json scripts = Json::array();
  for (const FixedText& path : paths) {
    std::string failure;
    bool loaded = LoadUninstallScript(db, path.c_str(), files, profileReader, &failure);
    scripts.push_back(Json{{"path", Utf8(path)}, {"loaded", loaded}, {"failure", failure}});
  }
  CCmdLineOptions options;
  options.ParseCommandLine(plan.commandLine.c_str());
  db.PrepareCompletePlan(options.HasOption("UNDISG"));
  db.BuildRemovalPlan();

  Json result = Json::object();
  result["scripts"] = std::move(scripts);
  Json profiles = Json::array();
  for (const CUninstallProfile& p : db.profiles) profiles.push_back(ProfileJson(p));
  result["profiles"] = std::move(profiles);
  result["completePlan"] = Lists(db.completePlan);
  result["keepSet"] = Lists(db.keepSet);
  result["removalPlan"] = Lists(db.removalPlan);
  Json printers = Json::array();
  for (const InstalledPrinterInfo& p : db.printers) printers.push_back(PrinterJson(p));
  result["printers"] = std::move(printers);
  result["keptPrinterCount"] = db.keptPrinterCount;
  result["removedPrinterCount"] = db.removedPrinterCount;
  result["aliasToolStays"] = db.aliasToolStays;
  result["pickPrinters"] = db.pickPrinters;
  result["removeOemInf"] = db.removeOemInf;
  result["oemInfMatchLineNumber"] = db.oemInfMatchLineNumber;
  result["oemInfMatchLineString"] = Utf8(db.oemInfMatchLineString);
  result["uninstallScanner"] = db.uninstallScanner;
  result["scannerProductKey"] = Utf8(db.scannerProductKey);
  // Texts that are not valid UTF-8 (bytes of another code page on a host
  // without conversion) print as U+FFFD rather than stopping the output.
  out << result.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  return kExitOk;
}

}  // namespace prunex::tools
