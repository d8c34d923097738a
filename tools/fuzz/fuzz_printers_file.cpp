// prunexctl's printers file on any bytes: the tool must read it or refuse it
// with exit code 1 and a message naming the file, never end otherwise.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/sim/sim_machine.h"
#include "tools/prunexctl/host_code_pages.h"
#include "tools/prunexctl/plan_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prunex::platform::sim::SimMachine sim;
  sim.files.AddFile("C:\\p\\printers.json", std::string(reinterpret_cast<const char*>(data), size));
  prunex::tools::HostCodePages codePages;
  std::ostringstream out;
  std::ostringstream err;
  const int code = prunex::tools::RunPrunexctl({"plan", "--printers", "C:\\p\\printers.json", "C:\\s\\none.unv"},
                                               sim.files, sim.profile, codePages, out, err);
  if (code == prunex::tools::kExitOk) {
    if (out.str().empty()) __builtin_trap();
  } else if (code != prunex::tools::kExitFailure || err.str().find("printers.json") == std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
