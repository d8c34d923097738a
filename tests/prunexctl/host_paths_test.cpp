// Paths on the command line, run through the tool itself in a folder of its
// own. Each command is given a bare name, "./NAME" and the absolute path
// beside a decoy the program's profile functions would read for a bare name
// ("C:\windows\NAME", a file of that literal name on this host); paths of
// 259, 260 and 300 bytes beside a decoy named by the first 259 bytes, which
// a path cut to the program's record would read; and names holding control
// characters. Every run prints its row: command, input, exit code, message.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/prunexctl/terminal_text.h"

namespace prunex::tools {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Result {
  int exit = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// The script the commands should read: its settings as the profile
// functions read them differ from the decoy's.
constexpr char kScript[] =
    "[UnPrinterMfgs]\nReal Maker,REAL,1\n[REAL.Files]\nreal.dll\n[CommandlineParam]\nRemoveOEMInf=1\n"
    "OEMInfMatchLineNumber=2\n[UnScannerDriver]\nUninstallScanner=1\nProductGUID_XP={1}\n";
// What lint says of it, FILE standing for the name given.
constexpr char kScriptFindings[] =
    "FILE:6: oem-match-empty: OEMInfMatchLineString is missing while RemoveOEMInf is set: it matches nothing, no OEM "
    "INF file is removed\n"
    "FILE:9: scanner-key-empty: ProductGUID_VISTA is missing: the scanner driver is not removed on Windows 6 and "
    "later\n";
// Read for the settings, it fills what the script leaves missing; read
// whole, it brings a profile of its own.
constexpr char kDecoyScript[] =
    "[UnPrinterMfgs]\nDecoy Maker,DECOY,1\n[CommandlineParam]\nRemoveOEMInf=1\nOEMInfMatchLineString=decoy\n"
    "[UnScannerDriver]\nUninstallScanner=1\nProductGUID_XP={decoy}\nProductGUID_VISTA={decoy}\n";
constexpr char kPrinters[] = R"([{"printerName": "Real Printer", "driverName": "VANTORIS Road 1"}])";
constexpr char kDecoyPrinters[] = R"([{"printerName": "Decoy Printer", "driverName": "VANTORIS Road 1"}])";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// One row of a table: the arguments, the folder the tool runs in, the exit
// code, and what else the run must show.
struct Row {
  Row(std::string what, std::vector<std::string> args, int exit, std::function<void(const Result&)> check,
      std::string cwd = {})
      : what(std::move(what)), args(std::move(args)), exit(exit), check(std::move(check)), cwd(std::move(cwd)) {}
  std::string what;
  std::vector<std::string> args;
  int exit;
  std::function<void(const Result&)> check;
  std::string cwd;  // the test's folder when empty
};

class PrunexctlPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    char root[] = "/tmp/prunexctl-paths-XXXXXX";
    ASSERT_NE(::mkdtemp(root), nullptr);
    root_ = root;
    // The folder the files go in, exactly 100 bytes long, so that the
    // lengths below are what they say whatever the temporary folder.
    base_ = root_ + "/" + std::string(100 - root_.size() - 1, 'b');
    fs::create_directories(base_);
    ASSERT_EQ(base_.size(), 100u);
    const std::string data = PRUNEX_TEST_DATA;
    road_ = ReadFile(data + "/machines/printer_road.json");
    otherMachine_ = ReadFile(data + "/machines/two_drivers_four_printers.json");
    family_ = ReadFile(data + "/machines/family_removal.json");
    familyAfter_ = ReadFile(data + "/machines/family_removal.two_pcl6_removed.json");
    ASSERT_FALSE(road_.empty() || otherMachine_.empty() || family_.empty() || familyAfter_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs the tool with its output and messages in files.
  Result Run(const Row& row) {
    const std::string cwd = row.cwd.empty() ? base_ : row.cwd;
    const std::string outFile = root_ + "/out.txt";
    const std::string errFile = root_ + "/err.txt";
    std::vector<std::string> args = row.args;
    args.insert(args.begin(), PRUNEXCTL_TOOL);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    Result result;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exit = WEXITSTATUS(status);
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
  }

  void RunTable(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      const Result result = Run(row);
      const std::string message = result.err.substr(0, result.err.find('\n'));
      std::cout << "  " << row.what << " -> " << result.exit << (message.empty() ? "" : ": ")
                << EscapeControls(message.size() > 200 ? message.substr(0, 90) + " ... " + message.substr(message.size() - 110) : message)
                << "\n";
      EXPECT_EQ(result.exit, row.exit) << result.err;
      // Whatever the path holds, nothing reaches the terminal that acts on it.
      for (const std::string* stream : {&result.out, &result.err}) {
        for (const char c : *stream) {
          const auto u = static_cast<unsigned char>(c);
          EXPECT_FALSE((u < 0x20 && c != '\n' && c != '\t') || u == 0x7f) << "a raw control byte " << int(u);
        }
      }
      if (row.check) row.check(result);
    }
  }

  // A path of `length` bytes in the test's folder whose name begins with
  // `stem`, and a decoy at its first 259 bytes when it is longer.
  std::string LongPath(size_t length, const std::string& stem, const std::string& content, const std::string& decoy) {
    const std::string path = base_ + "/" + stem + std::string(length - base_.size() - 1 - stem.size(), 'x');
    EXPECT_EQ(path.size(), length);
    WriteFile(path, content);
    if (length > 259) WriteFile(path.substr(0, 259), decoy);
    return path;
  }

  std::string root_;
  std::string base_;
  std::string road_, otherMachine_, family_, familyAfter_;
};

// Checks on a plan's JSON output.
std::function<void(const Result&)> PlansTheScript(const std::string& fullPath) {
  return [fullPath](const Result& r) {
    const Json plan = Json::parse(r.out, nullptr, false);
    ASSERT_FALSE(plan.is_discarded()) << r.out;
    ASSERT_EQ(plan["scripts"].size(), 1u);
    EXPECT_EQ(plan["scripts"][0]["path"], fullPath);
    EXPECT_EQ(plan["scripts"][0]["loaded"], true);
    ASSERT_EQ(plan["profiles"].size(), 1u);
    EXPECT_EQ(plan["profiles"][0]["name"], "Real Maker");
    EXPECT_EQ(plan["profiles"][0]["scriptPath"], fullPath);
    // The settings the profile functions read come from the same file.
    EXPECT_EQ(plan["oemInfMatchLineString"], "");
    EXPECT_EQ(plan["scannerProductKey"], "");
    EXPECT_EQ(plan["uninstallScanner"], 0);
  };
}

std::function<void(const Result&)> LintsTheScript(const std::string& shownAs) {
  return [shownAs](const Result& r) { EXPECT_EQ(r.out, Replaced(kScriptFindings, "FILE", shownAs)); };
}

std::function<void(const Result&)> PlansThePrinters() {
  return [](const Result& r) {
    const Json plan = Json::parse(r.out, nullptr, false);
    ASSERT_FALSE(plan.is_discarded()) << r.out;
    ASSERT_EQ(plan["printers"].size(), 1u);
    EXPECT_EQ(plan["printers"][0]["printerName"], "Real Printer");
  };
}

std::function<void(const Result&)> Outputs(const std::string& text, const std::string& notText) {
  return [text, notText](const Result& r) {
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(notText), std::string::npos) << r.out;
  };
}

std::function<void(const Result&)> Says(const std::string& text) {
  return [text](const Result& r) {
    EXPECT_NE(r.err.find("prunexctl: " + text), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  };
}

std::function<void(const Result&)> Differs() {
  return [](const Result& r) { EXPECT_NE(r.err.find("the machines differ in 22 places"), std::string::npos) << r.err; };
}

std::string TooLong(const std::string& shown, size_t length) {
  return shown + ": the full path is " + std::to_string(length) +
         " bytes long, over the 259 bytes a script path can have in the program; it is refused, not cut";
}

TEST_F(PrunexctlPaths, ABareNameDotNameAndTheAbsolutePathReadOneFile) {
  const std::string decoyFolder = "C:\\windows\\";
  WriteFile(base_ + "/s.unv", kScript);
  WriteFile(base_ + "/" + decoyFolder + "s.unv", kDecoyScript);
  WriteFile(base_ + "/p.json", kPrinters);
  WriteFile(base_ + "/" + decoyFolder + "p.json", kDecoyPrinters);
  WriteFile(base_ + "/m.json", road_);
  WriteFile(base_ + "/" + decoyFolder + "m.json", otherMachine_);
  WriteFile(base_ + "/scope.json", family_);
  WriteFile(base_ + "/expected.json", family_);
  WriteFile(base_ + "/actual.json", familyAfter_);
  for (const char* name : {"scope.json", "expected.json", "actual.json"}) {
    WriteFile(base_ + "/" + decoyFolder + name, family_);
  }

  std::vector<Row> rows;
  for (const std::string& form : {std::string(), std::string("./"), base_ + "/"}) {
    const std::string kind = form.empty() ? "bare name" : form == "./" ? "./NAME" : "absolute path";
    rows.push_back({"plan SCRIPT, " + kind, {"plan", form + "s.unv"}, 0, PlansTheScript(base_ + "/s.unv")});
    rows.push_back({"lint SCRIPT, " + kind, {"lint", form + "s.unv"}, 1, LintsTheScript(form + "s.unv")});
    rows.push_back({"plan --printers, " + kind, {"plan", "--printers", form + "p.json", "s.unv"}, 0, PlansThePrinters()});
    rows.push_back({"plan --machine, " + kind, {"plan", "--machine", form + "m.json"}, 0, Outputs("Road Office", "Corvane")});
    rows.push_back(
        {"simulate --machine, " + kind, {"simulate", "--machine", form + "m.json"}, 0, Outputs("Road Office", "Corvane")});
    rows.push_back({"compare, " + kind,
                    {"compare", "--scope", form + "scope.json", form + "expected.json", form + "actual.json"},
                    1,
                    Differs()});
  }
  RunTable(rows);
}

TEST_F(PrunexctlPaths, APathThatDoesNotFitTheRecordIsRefusedNeverCut) {
  std::vector<Row> rows;
  for (size_t length : {259u, 260u, 300u}) {
    const std::string n = std::to_string(length) + "-byte ";
    const std::string script = LongPath(length, "s" + std::to_string(length), kScript, kDecoyScript);
    if (length == 259) {
      rows.push_back({"plan " + n + "SCRIPT", {"plan", script}, 0, PlansTheScript(script)});
      rows.push_back({"lint " + n + "SCRIPT", {"lint", script}, 1, LintsTheScript(script)});
    } else {
      rows.push_back({"plan " + n + "SCRIPT", {"plan", script}, 2, Says(TooLong(script, length))});
      rows.push_back({"lint " + n + "SCRIPT", {"lint", script}, 2, Says(TooLong(script, length))});
    }
    // What the tool reads itself is read whole, at any length.
    const std::string printers = LongPath(length, "p" + std::to_string(length), kPrinters, kDecoyPrinters);
    WriteFile(base_ + "/s.unv", kScript);
    rows.push_back({"plan --printers " + n + "FILE", {"plan", "--printers", printers, "s.unv"}, 0, PlansThePrinters()});
    const std::string machine = LongPath(length, "m" + std::to_string(length), road_, otherMachine_);
    rows.push_back({"plan --machine " + n + "FILE", {"plan", "--machine", machine}, 0, Outputs("Road Office", "Corvane")});
    rows.push_back(
        {"simulate --machine " + n + "FILE", {"simulate", "--machine", machine}, 0, Outputs("Road Office", "Corvane")});
    const std::string scope = LongPath(length, "c" + std::to_string(length), family_, familyAfter_);
    const std::string expected = LongPath(length, "e" + std::to_string(length), family_, familyAfter_);
    const std::string actual = LongPath(length, "a" + std::to_string(length), familyAfter_, family_);
    rows.push_back({"compare " + n + "FILES", {"compare", "--scope", scope, expected, actual}, 1, Differs()});
  }

  // A folder is searched for "Qunz__7K.unv": the scripts found there must
  // fit. One byte less leaves the folder 246 bytes long with its separator.
  for (size_t length : {259u, 260u}) {
    const std::string folder = base_ + "/" + std::string(length - 12 - base_.size() - 2, 'f');
    fs::create_directories(folder);
    WriteFile(folder + "/Qunz__7K.unv", kScript);
    ASSERT_EQ(folder.size() + 1 + 12, length);
    if (length == 259) {
      rows.push_back({"plan folder, scripts of 259 bytes", {"plan", folder}, 0, PlansTheScript(folder + "/Qunz__7K.unv")});
    } else {
      rows.push_back({"plan folder, scripts of 260 bytes",
                      {"plan", folder},
                      2,
                      Says(folder + ": a script \"Qunz__7K.unv\" in it would have a full path of 260 "
                                                    "bytes, over the 259 bytes a script path can have in the program")});
    }
  }

  // A bare name whose full path is too long, with the decoy the profile
  // functions would read beside it: the message names both.
  const std::string deep = base_ + "/" + std::string(260 - base_.size() - 2 - 5, 'd');
  fs::create_directories(deep);
  WriteFile(deep + "/s.unv", kScript);
  WriteFile(deep + "/C:\\windows\\s.unv", kDecoyScript);
  ASSERT_EQ((deep + "/s.unv").size(), 260u);
  rows.push_back({"plan bare name, 260 bytes in full", {"plan", "s.unv"}, 2, Says(TooLong("s.unv (" + deep + "/s.unv)", 260)), deep});
  rows.push_back({"lint bare name, 260 bytes in full", {"lint", "s.unv"}, 2, Says(TooLong("s.unv (" + deep + "/s.unv)", 260)), deep});

  // Longer than any full path Windows gives.
  const std::string huge = "/" + std::string(40000, 'h');
  rows.push_back({"plan 40001-byte SCRIPT",
                  {"plan", huge},
                  2,
                  Says(huge + ": the full path is longer than 32767 bytes, over the 259 bytes a script path can have in "
                              "the program; it is refused, not cut")});
  RunTable(rows);
}

TEST_F(PrunexctlPaths, ControlCharactersInAPathReachNoTerminal) {
  const std::string name = "ctl\x1b[2J\a\nname.unv";
  const std::string shown = "ctl\\x1b[2J\\x07\\x0aname.unv";
  const std::string script = base_ + "/" + name;
  WriteFile(script, kScript);
  const std::string missing = base_ + "/gone\x1b]0;title\a\n.json";
  const std::string missingShown = base_ + "/gone\\x1b]0;title\\x07\\x0a.json";
  const std::string longName = base_ + "/\x1b[31m" + std::string(200, 'l');
  const std::string longShown = base_ + "/\\x1b[31m" + std::string(200, 'l');

  const std::vector<Row> rows = {
      {"plan SCRIPT with ESC, BEL, LF", {"plan", script}, 0, PlansTheScript(script)},
      {"lint SCRIPT with ESC, BEL, LF", {"lint", name}, 1, LintsTheScript(shown)},
      {"lint missing SCRIPT with ESC, BEL, LF", {"lint", missing}, 2, Says("cannot read " + missingShown)},
      {"plan " + std::to_string(longName.size()) + "-byte SCRIPT with ESC", {"plan", longName}, 2, Says(TooLong(longShown, longName.size()))},
      {"plan --printers missing with ESC, BEL, LF",
       {"plan", "--printers", missing, script},
       1,
       Says(missingShown + ": cannot open the printers file: it does not exist")},
      {"plan --machine missing with ESC, BEL, LF",
       {"plan", "--machine", missing},
       1,
       Says(missingShown + ": cannot read the machine description: it does not exist")},
      {"simulate --machine missing with ESC, BEL, LF",
       {"simulate", "--machine", missing},
       1,
       Says(missingShown + ": cannot read the machine description: it does not exist")},
      {"compare missing with ESC, BEL, LF",
       {"compare", "--scope", missing, missing, missing},
       2,
       Says(missingShown + ": cannot read it")},
  };
  RunTable(rows);
}

}  // namespace
}  // namespace prunex::tools
