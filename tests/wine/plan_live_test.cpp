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

namespace prunex::wine_tests {
namespace {

using Json = nlohmann::json;

constexpr char kPcl[] = "VANTORIS Corvane PCL6";
constexpr char kPs[] = "VANTORIS Corvane PS";
constexpr char kOther[] = "Lindqvist Mono Laser";

struct ToolRun {
  DWORD exitCode = STILL_ACTIVE;
  std::string out;
};

// Runs the console tool with its output in a scratch file.
ToolRun RunPrunexctl(const std::string& arguments) {
  ToolRun run;
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  const std::string outPath = std::string(temp) + "prunexctl-live-" + std::to_string(::GetCurrentProcessId()) + ".json";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out = ::CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return run;
  std::string commandLine(1, '"');
  commandLine += WinePath(PRUNEXCTL_EXE);
  commandLine += "\" plan --live ";
  commandLine += arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
    if (::WaitForSingleObject(process.hProcess, 120000) == WAIT_TIMEOUT) ::TerminateProcess(process.hProcess, 1);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(out);
  std::ifstream in(outPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  run.out = text.str();
  ::DeleteFileA(outPath.c_str());
  return run;
}

class PlanLive : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = platform::conformance::MakeWorld();
    world_->AddDriver(kPcl);
    world_->AddDriver(kPs);
    world_->AddDriver(kOther);
    world_->AddPrinter("Prunex Office PCL", kPcl);
    world_->SetPrinterData("Prunex Office PCL", "VantorDriver7K", "1");
    world_->AddPrinter("Prunex Office PS", kPs);
    world_->SetPrinterData("Prunex Office PS", "DisgPrinter", "Prunex Office PS");
    world_->AddPrinter("Prunex Lindqvist", kOther);
    world_->AddPrinter("Prunex Front Desk", kPcl);
    world_->SetPrinterData("Prunex Front Desk", "VantorDriver7K", "1");
    // The default as the inventory reads it: the WIN.INI device line.
    char device[256] = {};
    ::GetProfileStringA("windows", "device", "", device, sizeof device);
    savedDevice_ = device;
    ::WriteProfileStringA("windows", "device", "Prunex Front Desk,winspool,FILE:");

    char drivers[MAX_PATH] = {};
    DWORD needed = 0;
    ASSERT_TRUE(::GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(drivers), sizeof drivers,
                                             &needed));
    script_ = std::string(drivers) + "\\Qunz__7K.unv";
    std::ifstream in(WinePath(PRUNEX_TEST_DATA) + "\\script\\worked_example.unv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    std::ofstream(script_, std::ios::binary) << text.str();
  }
  void TearDown() override {
    ::DeleteFileA(script_.c_str());
    ::WriteProfileStringA("windows", "device", savedDevice_.empty() ? nullptr : savedDevice_.c_str());
    world_.reset();
  }

  // The records of the staged printers by name, from the tool's output.
  static std::map<std::string, Json> Staged(const Json& plan) {
    std::map<std::string, Json> out;
    for (const Json& p : plan.at("printers")) {
      std::string name = p.at("printerName");
      if (name.rfind("Prunex ", 0) == 0) out[name] = p;
    }
    return out;
  }

  std::unique_ptr<platform::conformance::PlatformWorld> world_;
  std::string script_;
  std::string savedDevice_;
};

TEST_F(PlanLive, ListsTheStagedPrintersWithTheirFlags) {
  struct Expect {
    const char* name;
    const char* driver;
    const char* alias;
    int isVelaprint, isDefault, isForeign, keepInstalled, isListed;
  };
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
    ToolRun run = RunPrunexctl(std::string("--cmdline \"") + c.cmdline + "\"");
    ASSERT_EQ(run.exitCode, 0u) << run.out;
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
    DWORD needed = 0, count = 0;
    ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::string buffer(needed, '\0');
    std::multiset<std::string> lines;
    if (needed && ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed,
                                  &needed, &count)) {
      auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
      for (DWORD i = 0; i < count; ++i) {
        lines.insert(std::string(info[i].pPrinterName) + "|" + info[i].pDriverName + "|" + info[i].pPortName + "|" +
                     info[i].pPrintProcessor + "|" + info[i].pDatatype + "|" + std::to_string(info[i].Attributes));
      }
    }
    return lines;
  };
  auto before = listing();
  ToolRun run = RunPrunexctl("");
  ASSERT_EQ(run.exitCode, 0u) << run.out;
  EXPECT_EQ(listing(), before);
  std::ifstream script(script_);
  EXPECT_TRUE(script.good()) << "the script must still be there";
}

}  // namespace
}  // namespace prunex::wine_tests
