// "prunexctl.exe plan --live" on a prefix staged with a printer family: the
// real tool, the real spooler, the scripts where the installer leaves them.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/platform/world.h"
#include "tests/wine/run_program.h"
#include "tests/wine/staged_family.h"

namespace prunex::wine_tests {
namespace {

using Json = nlohmann::json;

// Short names for the staged family's two driver names and the other maker's driver, so each row
// of the expectation table below fits on one line.
constexpr const char* kPcl = kFamilyPcl;
constexpr const char* kPs = kFamilyPs;
constexpr const char* kOther = kOtherDriver;

// The exit code starts as STILL_ACTIVE, so a run whose output file could not be created or whose
// process never started fails the exit-code assertion instead of passing as 0; out holds whatever
// the tool wrote to its standard output.
struct ToolRun {
  DWORD exitCode = STILL_ACTIVE;
  std::string out;
};

// Runs the console tool with its output in a scratch file.
ToolRun RunPrunexctl(const std::string& arguments) {
  ToolRun run;
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  // The process id in the file name keeps test processes that run at the same time from writing
  // into one another's output file.
  const std::string outPath = std::string(temp) + "prunexctl-live-" + std::to_string(::GetCurrentProcessId()) + ".json";
  // The handle is created inheritable, and CreateProcessA below passes TRUE for inheritance, so
  // the child can write to it as its standard output.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out = ::CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return run;
  // The executable path is quoted so that a path with spaces stays one argument; the caller's
  // arguments are appended as they are.
  std::string commandLine(1, '"');
  commandLine += WinePath(PRUNEXCTL_EXE);
  commandLine += "\" plan --live ";
  commandLine += arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  // With STARTF_USESTDHANDLES all three handles are taken from here: standard output goes to the
  // scratch file, while errors and input stay this process's own, so the tool's messages show in
  // the test log.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
    // The tool gets two minutes; after that it is ended with exit code 1, so a hung run makes the
    // exit-code assertion fail rather than stall the suite.
    if (::WaitForSingleObject(process.hProcess, 120000) == WAIT_TIMEOUT) ::TerminateProcess(process.hProcess, 1);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(out);
  // The file is read only after this process has closed its handle, in binary mode so the JSON
  // text comes back unchanged, and it is deleted afterwards.
  std::ifstream in(outPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  run.out = text.str();
  ::DeleteFileA(outPath.c_str());
  return run;
}

class PlanLive : public ::testing::Test {
 protected:
  // Every test in this fixture stops at once if the family could not be staged on the prefix.
  void SetUp() override { ASSERT_TRUE(family_.ready()); }

  // The records of the staged printers by name, from the tool's output.
  static std::map<std::string, Json> Staged(const Json& plan) {
    // rfind with position 0 is a prefix test, so only printers whose names begin with "Prunex "
    // are kept, and any other printers on the prefix are ignored.
    std::map<std::string, Json> out;
    for (const Json& p : plan.at("printers")) {
      std::string name = p.at("printerName");
      if (name.rfind("Prunex ", 0) == 0) out[name] = p;
    }
    return out;
  }

  StagedFamily family_;
};

TEST_F(PlanLive, ListsTheStagedPrintersWithTheirFlags) {
  struct Expect {
    const char* name;
    const char* driver;
    const char* alias;
    int isVelaprint, isDefault, isForeign, keepInstalled, isListed;
  };
  // Each case runs the tool once with its command line and expects these flags for the four staged
  // printers; for example, under /UNDISG only the aliased "Prunex Office PS" keeps isListed 1 and
  // keepInstalled 0.
  struct Case {
    const char* cmdline;
    Expect printers[4];
  } cases[] = {
      {"",
       {{"Prunex Office PCL", kPcl, "", 1, 0, 0, 0, 1},
        {"Prunex Office PS", kPs, "Prunex Office PS", 0, 0, 0, 0, 1},
        {"Prunex Lindqvist", kOther, "", 0, 0, 1, 0, 1},
        {"Prunex Front Desk", kPcl, "", 1, 1, 0, 0, 1}}},
      // Only the aliased printer is offered.
      {"/UNDISG",
       {{"Prunex Office PCL", kPcl, "", 1, 0, 0, 1, 0},
        {"Prunex Office PS", kPs, "Prunex Office PS", 0, 0, 0, 0, 1},
        {"Prunex Lindqvist", kOther, "", 0, 0, 1, 1, 0},
        {"Prunex Front Desk", kPcl, "", 1, 1, 0, 1, 0}}},
      // Only printers of the PostScript driver are offered.
      // (The quotes are escaped for the tool's own argument parsing.)
      {"/MFG:\\\"VANTORIS Corvane PS\\\"",
       {{"Prunex Office PCL", kPcl, "", 1, 0, 0, 1, 0},
        {"Prunex Office PS", kPs, "Prunex Office PS", 0, 0, 0, 0, 1},
        {"Prunex Lindqvist", kOther, "", 0, 0, 1, 1, 0},
        {"Prunex Front Desk", kPcl, "", 1, 1, 0, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmdline);
    // The command line is always wrapped in quotes, so the empty case still passes an argument:
    // --cmdline "".
    ToolRun run = RunPrunexctl(std::string("--cmdline \"") + c.cmdline + "\"");
    ASSERT_EQ(run.exitCode, 0u) << run.out;
    // Parsing without exceptions turns malformed output into a discarded value, so the assertion
    // below prints the tool's output instead of throwing.
    Json plan = Json::parse(run.out, nullptr, false);
    ASSERT_FALSE(plan.is_discarded()) << run.out;
    // The staged script was found where the installer leaves it and read.
    ASSERT_EQ(plan.at("scripts").size(), 1u) << run.out;
    EXPECT_TRUE(plan.at("scripts")[0].at("loaded").get<bool>()) << run.out;
    std::map<std::string, Json> staged = Staged(plan);
    ASSERT_EQ(staged.size(), 4u) << run.out;
    for (const Expect& e : c.printers) {
      SCOPED_TRACE(e.name);
      const Json& p = staged[e.name];
      EXPECT_EQ(p.at("driverName"), e.driver);
      EXPECT_EQ(p.at("aliasName"), e.alias);
      // An empty serverName marks each staged printer as local to this machine.
      EXPECT_EQ(p.at("serverName"), "");
      EXPECT_EQ(p.at("isVelaprint"), e.isVelaprint);
      EXPECT_EQ(p.at("isDefault"), e.isDefault);
      EXPECT_EQ(p.at("isForeign"), e.isForeign);
      EXPECT_EQ(p.at("keepInstalled"), e.keepInstalled);
      EXPECT_EQ(p.at("isListed"), e.isListed);
    }
  }
}

TEST_F(PlanLive, ChangesNothing) {
  // What the spooler lists before and after: the dry run opens printers to
  // read them and must leave them as they were.
  auto listing = [] {
    // The first call, made with no buffer, only reports the size needed; the second call fills a
    // buffer of that size.
    DWORD needed = 0, count = 0;
    ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::string buffer(needed, '\0');
    // A multiset compares the listings regardless of order and still counts two identical lines
    // twice.
    std::multiset<std::string> lines;
    if (needed && ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed,
                                  &needed, &count)) {
      // The buffer holds the PRINTER_INFO_2A array first and the strings it points to after it, so
      // indexing up to count stays within the array.
      auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
      for (DWORD i = 0; i < count; ++i) {
        // Each printer becomes one line of its name, driver, port, print processor, datatype and
        // attributes, which covers the fields that opening a printer could change.
        lines.insert(std::string(info[i].pPrinterName) + "|" + info[i].pDriverName + "|" + info[i].pPortName + "|" +
                     info[i].pPrintProcessor + "|" + info[i].pDatatype + "|" + std::to_string(info[i].Attributes));
      }
    }
    return lines;
  };
  auto before = listing();
  // This run passes no --cmdline at all.
  ToolRun run = RunPrunexctl("");
  ASSERT_EQ(run.exitCode, 0u) << run.out;
  EXPECT_EQ(listing(), before);
  std::ifstream script(family_.script());
  EXPECT_TRUE(script.good()) << "the script must still be there";
}

}  // namespace
}  // namespace prunex::wine_tests
