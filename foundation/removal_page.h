// What the removal steps may ask of the progress page that shows them.
//
// The page lives above the steps (it is a dialog of the wizard); the steps
// see it only through this interface, which the page implements and a test
// can implement with a recorder.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace prunex {

class IRemovalPage {
 public:
  virtual ~IRemovalPage() = default;

  // The page's window: owner of the steps' message boxes and target of the
  // messages the finish posts.
  virtual platform::WindowHandle Window() = 0;

  // Repaints the page at once and then, while progress is still shown,
  // makes the next row the current one.
  virtual void RepaintAndAdvance() = 0;

  // A message box on the page with a text of the string table and the
  // program's caption (string 161); returns the button chosen, as
  // MessageBoxA does. A text with "%s" takes `argument` in its place.
  virtual int ShowMessage(uint32_t textId, uint32_t flags, const char* argument = nullptr) = 0;
};

}  // namespace prunex
