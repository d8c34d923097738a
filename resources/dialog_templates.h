// The dialog templates and menus of resources/dialogs.rc as data, so that the
// simulated machine can build the same windows the resource compiler builds.
// Texts are in code page 936, as the ANSI window calls return them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prunex::resources {

struct UnitRect {
  int16_t x, y, cx, cy;  // dialog units
};

struct ControlTemplate {
  int32_t id;             // -1 for a control without an id
  const char* className;  // "Button", "Static", "SysListView32" ...
  const char* text;
  uint16_t iconId;        // an icon static names its icon resource instead of a text
  uint32_t style;         // WS_CHILD and WS_VISIBLE as the resource compiler sets them
  uint32_t exStyle;
  UnitRect rect;
};

struct DialogTemplate {
  const char* name;       // templates found by name; nullptr for numbered ones
  uint16_t number;        // 0 for named ones
  const char* className;  // empty: the system dialog class
  const char* caption;
  uint32_t style;
  uint32_t exStyle;
  UnitRect rect;
  const char* fontFace;
  uint16_t pointSize;
  const ControlTemplate* controls;
  size_t controlCount;
};

struct MenuItemTemplate {
  uint32_t id;
  const char* text;
  bool separator;
};

// A menu with one popup, the form the program's menus take.
struct MenuTemplate {
  const char* name;
  uint16_t number;
  const char* popupText;
  const MenuItemTemplate* items;
  size_t itemCount;
};

extern const DialogTemplate kDialogTemplates[];
extern const size_t kDialogTemplateCount;
extern const MenuTemplate kMenuTemplates[];
extern const size_t kMenuTemplateCount;

}  // namespace prunex::resources
