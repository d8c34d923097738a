// The command-line options parser on any text, and the lookups the program
// makes on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/cmd_line_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  prunex::CCmdLineOptions options;
  options.ParseCommandLine(text.c_str());
  prunex::ArgumentText(text.c_str());
  for (const char* name : {"PRN", "MFG", "UNDISG", "NOPICK", ""}) {
    options.HasOption(name);
    uint32_t length = 0;
    options.GetOptionValues(name, nullptr, &length);
    // Besides the length reported for a null buffer, offers none, one byte, exactly that length
    // and one more, so each edge of the copy is driven.
    for (uint32_t offered : {0u, 1u, length, length + 1}) {
      // The vector holds exactly the size offered, so a sanitizer sees any write past it; a zero
      // offer still gets one byte so data() points somewhere.
      std::vector<char> buffer(offered == 0 ? 1 : offered, '\x7f');
      uint32_t size = offered;
      options.GetOptionValues(name, buffer.data(), &size);
    }
  }
  return 0;
}
