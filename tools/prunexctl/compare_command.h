// "prunexctl compare": two machines compared over what a description names,
// as the end-to-end runs compare a real machine with the simulated one.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace prunex::tools {

extern const char kCompareUsage[];

// `args` begins with "compare". Returns 0 when the machines agree, 1 when
// they differ (the differences go to `out`), 2 for bad arguments or a file
// that cannot be read.
int CompareCommand(const std::vector<std::string>& args, platform::IFileSystem& files, std::ostream& out,
                   std::ostream& err);

}  // namespace prunex::tools
