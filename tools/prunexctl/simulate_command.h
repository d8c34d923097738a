// "prunexctl simulate": the whole removal on a simulated machine loaded from
// a machine description, reported change by change. The simulated clock
// moves a millisecond per tick-count reading, so a step that polls the clock
// ends as it would on a real machine.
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
