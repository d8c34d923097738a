// The unattended run's report (/REPORT) against prunexctl simulate --json on
// the same described machine and command line. Both are written by one
// writer, so they hold the same members in the same order with the same
// values, but for what each adds of its own: the run's exit code, the
// simulation's machine afterwards.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/program.h"
#include "platform/sim/sim_machine.h"
#include "resources/string_table.h"
#include "tests/support/resource_templates.h"
#include "tests/support/test_data.h"
#include "tools/machine_description/sim_description.h"
#include "tools/prunexctl/host_code_pages.h"
#include "tools/prunexctl/host_files.h"
#include "tools/prunexctl/simulate_command.h"
#include "tools/prunexctl/text_encoding.h"

namespace prunex {
namespace {

using nlohmann::ordered_json;

constexpr char kReportFile[] = "C:\\windows\\temp\\prunex.json";

std::vector<std::string> Keys(const ordered_json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

ordered_json UnattendedReport(const std::string& machineFile, const std::string& arguments) {
  platform::sim::SimMachine sim;
  if (auto error = machine::LoadDescriptionText(testing::ReadTestFile(machineFile), sim)) {
    ADD_FAILURE() << error->Text();
    return nullptr;
  }
  // The texts as prunexctl loads them, in the host's code page.
  for (size_t i = 0; i < resources::kStringTableSize; ++i) {
    sim.process.SetString(resources::kStringTable[i].id, resources::kStringTable[i].utf8);
  }
  testing::AddResourceTemplates(sim.ui);
  sim.files.CreateDirectory("C:\\windows\\temp");
  const std::string commandLine = arguments + " /REPORT:" + kReportFile;
  sim.process.SetCommandLine("prunex.exe " + commandLine);
  // The texts are made UTF-8 as the simulation makes them.
  tools::HostCodePages codePages;
  WinMain(sim.machine(), platform::ModuleHandle{0x400000}, commandLine.c_str(), &codePages);
  std::string bytes;
  if (sim.files.ReadWholeFile(kReportFile, platform::kFileShareRead, &bytes) != platform::kErrSuccess) {
    ADD_FAILURE() << "no report from " << commandLine;
    return nullptr;
  }
  return ordered_json::parse(bytes, nullptr, false);
}

ordered_json SimulatedReport(const std::string& machineFile, const std::string& commandLine) {
  tools::HostFiles files;
  tools::HostCodePages codePages;
  tools::TextEncoding encoding(codePages);
  std::ostringstream out;
  std::ostringstream err;
  const int code = tools::SimulateCommand(
      {"simulate", "--machine", std::string(PRUNEX_TEST_DATA) + "/" + machineFile, "--cmdline", commandLine, "--json"}, files,
      encoding, out, err);
  EXPECT_EQ(code, 0) << err.str();
  return ordered_json::parse(out.str(), nullptr, false);
}

TEST(ReportAgreement, UnattendedRunAndSimulationTellTheSame) {
  struct Case {
    const char* machine;
    const char* arguments;
  };
  const Case cases[] = {
      {"machines/family_removal.json", "/QUIET /PRN:\"VANTORIS Corvane PCL6\""},
      {"machines/family_removal.json", "/QUIET"},
      {"machines/printer_road.json", "/QUIET"},
      {"machines/lookalikes.json", "/QUIET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " " + c.arguments);
    ordered_json unattended = UnattendedReport(c.machine, c.arguments);
    // The simulation is given the command line the unattended run saw, so
    // both plan alike and both report it.
    ordered_json simulated = SimulatedReport(c.machine, std::string(c.arguments) + " /REPORT:" + kReportFile);
    ASSERT_TRUE(unattended.is_object()) << unattended.dump();
    ASSERT_TRUE(simulated.is_object()) << simulated.dump();

    std::vector<std::string> unattendedKeys = Keys(unattended);
    ASSERT_FALSE(unattendedKeys.empty());
    EXPECT_EQ(unattendedKeys.back(), "exitCode");
    unattendedKeys.pop_back();
    EXPECT_EQ(unattendedKeys, Keys(simulated));
    EXPECT_TRUE(unattended["machineAfter"].is_null());
    EXPECT_TRUE(simulated["machineAfter"].is_object());

    for (const std::string& key : Keys(simulated)) {
      if (key == "machineAfter") continue;
      EXPECT_EQ(unattended[key], simulated[key]) << key;
    }
  }
}

}  // namespace
}  // namespace prunex
