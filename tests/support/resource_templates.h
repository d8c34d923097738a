// The program's real resources for the simulated machine: the generated
// string table, dialog templates and menus, the bitmaps' sizes, so tests run dialogs against the same
// texts and controls that the Windows build compiles into the program.
#pragma once

#include "platform/sim/sim_graphics.h"
#include "platform/sim/sim_menus.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_ui.h"
#include "resources/dialog_templates.h"

namespace prunex::testing {

// Dialog units to pixels for the templates' font ("宋体" 9 at 96 dpi, whose
// dialog base units are 6 by 12 pixels).
platform::Rect DialogUnitsToPixels(const resources::UnitRect& units);

platform::sim::SimDialogTemplate ToSimTemplate(const resources::DialogTemplate& tpl);

// Every entry of the string table, in code page 936 as the ANSI loader
// gives it.
void LoadStringTable(platform::sim::SimProcess& process);
// Every dialog template, under its name or its number.
void AddResourceTemplates(platform::sim::SimUi& ui);
// Every menu of the resource script, under its name or its number.
void AddResourceMenus(platform::sim::SimMenus& menus);
// The bitmaps with their sizes and the icons (resources/image_resources.h).
void AddResourceImages(platform::sim::SimGraphics& graphics);

// The entry's text in code page 936; fails the calling test when the table
// has no such entry.
std::string AnsiString(uint32_t id);

}  // namespace prunex::testing
