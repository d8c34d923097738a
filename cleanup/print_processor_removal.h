// Print processor removal, once per printer environment.
#pragma once

#include "cleanup/component_removal.h"

namespace prunex {

// Deletes every print processor the spooler lists for the environment (null
// or empty: the local one) that the plan names, compared without regard to
// case and each at most once: its printers move to "WinPrint" first, and
// when one cannot be moved the processor stays. After the deletion its key
// goes: on the 9x line below "...\Environments\Windows 4.0\Print
// Processors", on NT below the environment's own (the local one as
// "Windows NT x86"); other families keep no key. A processor that is part
// of Windows (IsWindowsPrintProcessor) is never moved from or deleted; the
// plan's entry is noted in leftByRule instead.
void RemovePrintProcessors(ComponentRemovalContext& context, const char* environment);

}  // namespace prunex
