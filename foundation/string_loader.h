// Every user-visible text comes from the string table through this loader.
// A table entry that begins with "@" is an indirection "@file@section@key":
// the text shown is then read from that INI file, so a translation or an OEM
// variant can replace texts without touching the resources. The "@" fields
// are split stepping over double-byte characters with the platform's
// CharNext, so a trail byte is never taken for a separator.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace prunex {

class CStringLoader {
 public:
  static constexpr int kBufferCount = 4;
  static constexpr int kBufferSize = 512;

  explicit CStringLoader(platform::Machine& machine);
  CStringLoader(const CStringLoader&) = delete;
  CStringLoader& operator=(const CStringLoader&) = delete;

  // The module whose string table is read; each dialog passes its instance.
  void SetModule(platform::ModuleHandle module) { module_ = module; }

  // The returned texts live in four rotating buffers: a plain load uses one,
  // an indirection two, so a caller may hold at most two texts at a time.
  // The text of entry `id` with the indirection followed; empty when the
  // entry or the INI value is missing.
  const char* GetString(uint32_t id);
  // The text of entry `id` as stored, "@" or not.
  const char* GetStringRaw(uint32_t id);
  // The value of `key` in `section` of `file` (null: the program's own
  // name with ".ini"), each backslash-n turned into a line feed.
  const char* ReadIndirectString(const char* file, const char* section, const char* key);

  // Sets the window's text to entry `id` unless that text is empty, so the
  // template's placeholder stays when a text is missing. Returns the
  // platform's result, or 0 when nothing was set.
  int SetWindowTextFromId(platform::WindowHandle window, uint32_t id);
  int SetDlgItemTextFromId(platform::WindowHandle dialog, int controlId, uint32_t id);

 private:
  char* NextBuffer();
  char* LoadIntoNextBuffer(uint32_t id);

  platform::Machine& machine_;
  int32_t current_ = 0;
  char buffers_[kBufferCount][kBufferSize];
  platform::ModuleHandle module_;
};

}  // namespace prunex
