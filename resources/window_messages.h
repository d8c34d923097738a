// The main window's private messages and the timers of the two sequences.
// Numbers other programs or tests may send; they stay as they are.
#pragma once

#include <cstdint>

namespace prunex {

enum : uint32_t {
  UM_ENABLEUNINSTALL = 1127,  // wParam 1 enables, 0 disables the Uninstall button
  UM_STARTREMOVAL = 1128,     // the selection page's context menu starts the removal
  UM_REMOVALDONE = 1129,      // the removal sequence has finished
  UM_QUERYNOSCANNER = 1131,   // answered 1 when the scanner driver stays
};

// Timer ids: each also names the sequence it drives.
enum : uintptr_t {
  IDT_LOADING = 1126,  // the loading sequence, every 400 ms
  IDT_REMOVAL = 1130,  // the removal sequence, every 200 ms
};

}  // namespace prunex
