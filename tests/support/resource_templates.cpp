#include "tests/support/resource_templates.h"

#include <gtest/gtest.h>

#include "resources/image_resources.h"
#include "resources/string_table.h"

namespace prunex::testing {

namespace {
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 12;
}  // namespace

platform::Rect DialogUnitsToPixels(const resources::UnitRect& u) {
  int left = u.x * kBaseUnitX / 4;
  int top = u.y * kBaseUnitY / 8;
  return {left, top, left + u.cx * kBaseUnitX / 4, top + u.cy * kBaseUnitY / 8};
}

platform::sim::SimDialogTemplate ToSimTemplate(const resources::DialogTemplate& tpl) {
  platform::sim::SimDialogTemplate sim;
  sim.className = tpl.className;
  sim.caption = tpl.caption;
  sim.style = tpl.style;
  sim.exStyle = tpl.exStyle;
  sim.rect = DialogUnitsToPixels(tpl.rect);
  for (size_t i = 0; i < tpl.controlCount; ++i) {
    const resources::ControlTemplate& c = tpl.controls[i];
    platform::sim::SimControl control;
    control.id = c.id;
    control.className = c.className;
    control.text = c.text;
    control.style = c.style;
    control.rect = DialogUnitsToPixels(c.rect);
    sim.controls.push_back(std::move(control));
  }
  return sim;
}

void LoadStringTable(platform::sim::SimProcess& process) {
  for (size_t i = 0; i < resources::kStringTableSize; ++i) {
    process.SetString(resources::kStringTable[i].id, resources::kStringTable[i].ansi);
  }
}

void AddResourceTemplates(platform::sim::SimUi& ui) {
  for (size_t i = 0; i < resources::kDialogTemplateCount; ++i) {
    const resources::DialogTemplate& tpl = resources::kDialogTemplates[i];
    platform::ResourceName name = tpl.name ? platform::ResourceName::Named(tpl.name)
                                           : platform::ResourceName::Number(tpl.number);
    ui.AddTemplate(name, ToSimTemplate(tpl));
  }
}

void AddResourceMenus(platform::sim::SimMenus& menus) {
  for (size_t i = 0; i < resources::kMenuTemplateCount; ++i) {
    const resources::MenuTemplate& tpl = resources::kMenuTemplates[i];
    platform::sim::SimMenuTemplate sim;
    sim.popupText = tpl.popupText;
    for (size_t k = 0; k < tpl.itemCount; ++k) {
      const resources::MenuItemTemplate& item = tpl.items[k];
      sim.items.push_back({item.id, item.text ? item.text : "", item.separator});
    }
    menus.AddTemplate(tpl.name ? platform::ResourceName::Named(tpl.name) : platform::ResourceName::Number(tpl.number),
                      std::move(sim));
  }
}

void AddResourceImages(platform::sim::SimGraphics& graphics) {
  for (const resources::BitmapResource& bitmap : resources::kBitmapResources) {
    graphics.AddBitmap(platform::ResourceName::Number(bitmap.id), bitmap.Width(), bitmap.height);
  }
  for (uint16_t icon : resources::kIconResources) graphics.AddIcon(platform::ResourceName::Number(icon));
}

std::string AnsiString(uint32_t id) {
  const resources::StringEntry* entry = resources::FindString(id);
  EXPECT_NE(entry, nullptr) << "no string " << id;
  return entry ? entry->ansi : "";
}

}  // namespace prunex::testing
