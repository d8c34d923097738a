// "prunexctl simulate": the whole removal on a simulated machine loaded from
// a machine description, reported change by change.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/prunexctl/text_encoding.h"

namespace prunex::tools {

extern const char kSimulateUsage[];

// `args` begins with "simulate". Returns the tool's exit code.
int SimulateCommand(const std::vector<std::string>& args, platform::IFileSystem& files,
                    const TextEncoding& encoding, std::ostream& out, std::ostream& err);

}  // namespace prunex::tools
