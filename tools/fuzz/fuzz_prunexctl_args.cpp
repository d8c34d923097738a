// prunexctl's arguments: the input split at NUL bytes into arguments, run
// against a small machine with a script and a printers file. Only the
// documented exit codes may come out, with output or a message to show.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "tools/prunexctl/host_code_pages.h"
#include "tools/prunexctl/plan_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  if (args.size() > 64) return 0;  // arguments beyond the few the tool takes teach nothing more

  prunex::platform::sim::SimMachine sim;
  sim.files.AddFile("C:\\s\\Qunz__7K.unv", "[UnPrinterDrivers]\r\nD,S,1\r\n[S.Files]\r\nd.dll\r\n");
  sim.files.AddFile("C:\\p\\printers.json", "[{\"printerName\": \"P\", \"driverName\": \"D\"}]");
  prunex::tools::HostCodePages codePages;
  std::ostringstream out;
  std::ostringstream err;
  const int code = prunex::tools::RunPrunexctl(args, sim.files, sim.profile, codePages, out, err);
  switch (code) {
    case prunex::tools::kExitOk:
      if (out.str().empty()) __builtin_trap();
      break;
    case prunex::tools::kExitFailure:
    case prunex::tools::kExitUsage:
      if (err.str().empty()) __builtin_trap();
      break;
    default:
      __builtin_trap();
  }
  return 0;
}
