// The wait cursor while an operation runs; the previous one comes back at
// the end of the scope. Nothing changes when the wait cursor cannot be
// loaded.
#pragma once

#include "platform/ui.h"

namespace prunex {

class WaitCursor {
 public:
  explicit WaitCursor(platform::IUserInterface& ui) : ui_(ui) {
    const platform::CursorHandle wait = ui_.LoadCursor(platform::kIdcWait);
    if (wait) {
      previous_ = ui_.SetCursor(wait);
      set_ = true;
    }
  }
  ~WaitCursor() {
    if (set_) ui_.SetCursor(previous_);
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  platform::IUserInterface& ui_;
  platform::CursorHandle previous_;
  bool set_ = false;
};

}  // namespace prunex
