// The script reader on any bytes: loading, then every lookup with buffers
// of every small size, so that the collecting arithmetic is driven to its
// edges.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "script/script_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prunex::platform::sim::SimMachine sim;
  sim.files.AddFile("C:\\f\\Qunz__7K.unv", std::string(reinterpret_cast<const char*>(data), size));
  prunex::CScriptFile reader(sim.files);
  if (!reader.Load("C:\\f\\Qunz__7K.unv")) return 0;

  std::vector<std::string> names = {"UnPrinterMfgs", "UnPrinterDrivers", "CommandlineParam", ""};
  for (size_t i = 0; i < reader.sections().size() && i < 8; ++i) names.push_back(reader.sections()[i].name.str());
  for (const std::string& name : names) {
    reader.GetKeyCount(name.c_str());
    const prunex::ScriptSection* section = reader.FindSection(name.c_str());
    if (section != nullptr) {
      for (size_t k = 0; k < section->keys.size() && k < 8; ++k) {
        reader.GetInt(name.c_str(), section->keys[k].key.c_str(), -1);
      }
    }
    for (int32_t bufferSize : {0, 1, 2, 3, 7, 64, 260, 4096}) {
      // Exactly the size offered, so that the sanitizer sees any write past it.
      std::vector<char> buffer(static_cast<size_t>(bufferSize == 0 ? 1 : bufferSize), '\x7f');
      int32_t total = reader.GetKeyNames(name.c_str(), buffer.data(), bufferSize);
      if (total > 0 && total >= bufferSize) __builtin_trap();  // claimed complete but could not fit
      total = reader.GetSectionLines(name.c_str(), buffer.data(), bufferSize);
      if (total > 0 && total >= bufferSize) __builtin_trap();
    }
  }
  return 0;
}
