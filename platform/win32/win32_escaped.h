// What a modeless dialog's procedure threw while no modal dialog ran
// (win32_ui.cpp) is kept on its thread until the call that led to it has
// returned; that call throws it again. Every call that may send a message to
// a dialog (a list's item change tells its parent) passes its value through
// Passing.
#pragma once

namespace prunex::platform::win32 {

void RethrowEscaped();

template <typename T>
T Passing(T value) {
  RethrowEscaped();
  return value;
}

}  // namespace prunex::platform::win32
