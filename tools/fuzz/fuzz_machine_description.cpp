// A machine description on any bytes: it is read or refused with a place and
// a reason, and one that is read loads into a simulated machine, describes
// itself, and reads back as the same description.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/machine_description/sim_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prunex::machine;
  const std::string text(reinterpret_cast<const char*>(data), size);
  MachineDescription description;
  if (auto error = ReadDescription(text, &description)) {
    if (error->message.empty()) __builtin_trap();
    return 0;
  }
  prunex::platform::sim::SimMachine sim;
  // Some descriptions cannot be placed (a file below a file); that is an
  // error, not a crash.
  if (auto error = LoadDescription(description, sim)) {
    if (error->message.empty()) __builtin_trap();
    return 0;
  }
  std::string described;
  if (WriteDescription(DescribeSimMachine(sim), &described)) return 0;  // texts that are not UTF-8
  MachineDescription again;
  if (ReadDescription(described, &again)) __builtin_trap();  // the machine's own description must read
  prunex::platform::sim::SimMachine reloaded;
  if (LoadDescription(again, reloaded)) __builtin_trap();
  if (reloaded.Dump() != sim.Dump()) __builtin_trap();
  return 0;
}
