// USB printer device nodes on the simulated device tree. Every case names
// the nodes that must go; every other node must still be there.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "printing/usb_device_removal.h"
#include "tests/support/fault_loop.h"

namespace prunex {
namespace {

using namespace platform;
using platform::sim::SimDeviceTree;
using platform::sim::SimMachine;

// Instance ids of the staged nodes: kVelaPrint is the child of kVelaUsb and kOtherPrint the child
// of kOtherUsb, all under one hub, and kMouse is a bystander that every case expects to stay.
constexpr const char* kVelaUsb = "USB\\VID_0A5F&PID_0042\\SN1";
constexpr const char* kVelaPrint = "USBPRINT\\VELA7K\\7&1";
constexpr const char* kOtherUsb = "USB\\VID_04B8&PID_0005\\X";
constexpr const char* kOtherPrint = "USBPRINT\\OTHER\\7&2";
constexpr const char* kMouse = "USB\\VID_046D&PID_C077\\Y";

// A USB hub with the family's printer, another maker's printer (each with
// its printing child) and a mouse.
void StageUsbPrinters(SimDeviceTree& tree) {
  // A root node with no parent and no USB id; every case that stages this tree expects it to
  // survive.
  tree.AddDevice("ACPI\\PNP0A03\\0", {"ACPI\\PNP0A03"});
  DeviceNode hub = tree.AddDevice("USB\\ROOT_HUB20\\4&1", {"USB\\ROOT_HUB20"});
  DeviceNode vela = tree.AddDevice(kVelaUsb, {"USB\\VID_0A5F&PID_0042&REV_0100", "USB\\VID_0A5F&PID_0042"}, hub);
  tree.AddDevice(kVelaPrint, {"USBPRINT\\VelaVela_7K5C21", "Vela_7K"}, vela);
  DeviceNode other = tree.AddDevice(kOtherUsb, {"USB\\VID_04B8&PID_0005"}, hub);
  tree.AddDevice(kOtherPrint, {"USBPRINT\\OtherLaser"}, other);
  tree.AddDevice(kMouse, {"USB\\VID_046D&PID_C077"}, hub);
}

// Collects the instance ids from a device tree dump by taking, for each record, the text between
// "device " and " parent "; the 7 skipped is the length of "device ".
std::set<std::string> InstanceIds(const std::string& dump) {
  std::set<std::string> ids;
  size_t pos = 0;
  while ((pos = dump.find("device ", pos)) != std::string::npos) {
    size_t end = dump.find(" parent ", pos);
    ids.insert(dump.substr(pos + 7, end - pos - 7));
    // Jumps to the end of the record's line so that the next search cannot match inside this
    // record's parent or ids.
    pos = dump.find('\n', end);
  }
  return ids;
}

// Each case stages its own tree, removes by id or by vendor and product, and then compares the
// surviving ids with the staged ids minus the case's removed set.
TEST(UsbPrinterDevice, RemovesTheMatchedNodesAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(SimDeviceTree&)> arrange;
    const char* hardwareId;
    uint32_t vendor, product;
    std::set<std::string> removed;
  } cases[] = {
      {"the printing child's id: child, then its USB parent", StageUsbPrinters, "USBPRINT\\VelaVela_7K5C21",
       0x0A5F, 0x0042, {kVelaPrint, kVelaUsb}},
      {"the USB device's id: through its printing child", StageUsbPrinters, "USB\\VID_0A5F&PID_0042", 0, 0,
       {kVelaPrint, kVelaUsb}},
      {"no id: vendor and product", StageUsbPrinters, nullptr, 0x0A5F, 0x0042, {kVelaPrint, kVelaUsb}},
      {"an empty id falls back too", StageUsbPrinters, "", 0x0A5F, 0x0042, {kVelaPrint, kVelaUsb}},
      {"an unknown id falls back to vendor and product", StageUsbPrinters, "USBPRINT\\NoSuchModel", 0x0A5F, 0x0042,
       {kVelaPrint, kVelaUsb}},
      {"unknown id and no numbers", StageUsbPrinters, "USBPRINT\\NoSuchModel", 0, 0, {}},
      {"no id and nothing found", StageUsbPrinters, nullptr, 0x1234, 0x5678, {}},
      {"compared case-sensitively", StageUsbPrinters, "usbprint\\velavela_7k5c21", 0, 0, {}},
      {"only the first ten ids count",
       [](SimDeviceTree& tree) {
         // Ten unrelated ids come first, which makes the printer id the eleventh; the case expects
         // no removal, so the match looks at the first ten ids only.
         std::vector<std::string> ids;
         for (int i = 0; i < 10; ++i) ids.push_back("ACPI\\OTHER" + std::to_string(i));
         ids.push_back("USBPRINT\\VelaVela_7K5C21");
         tree.AddDevice("ACPI\\ELEVEN\\0", ids);
       },
       "USBPRINT\\VelaVela_7K5C21", 0, 0, {}},
      {"two USB devices without a printing child: the last one",
       [](SimDeviceTree& tree) {
         // Two nodes carry the same USB id and neither has a printing child; only B, the one added
         // last, is expected to go.
         tree.AddDevice("USB\\VID_1111&PID_2222\\A", {"USB\\VID_1111&PID_2222"});
         tree.AddDevice("USB\\VID_1111&PID_2222\\B", {"USB\\VID_1111&PID_2222"});
       },
       nullptr, 0x1111, 0x2222, {"USB\\VID_1111&PID_2222\\B"}},
      {"a parent that is no USB node stays",
       [](SimDeviceTree& tree) {
         // A printing child whose parent is a ROOT node: the child is removed, but its non-USB
         // parent is kept.
         DeviceNode root = tree.AddDevice("ROOT\\PRINTER\\0000", {"ROOT\\PRINTER"});
         tree.AddDevice("USBPRINT\\VELA7K\\9&9", {"USBPRINT\\VelaVela_7K5C21"}, root);
       },
       "USBPRINT\\VelaVela_7K5C21", 0, 0, {"USBPRINT\\VELA7K\\9&9"}},
  };
  for (const Case& c : cases) {
    SimMachine sim;
    c.arrange(sim.devices);
    // The expected set is this snapshot minus the case's removed ids, so any other node that
    // disappears fails the comparison.
    const std::set<std::string> before = InstanceIds(sim.devices.Dump());
    RemoveUsbPrinterDevice(sim.machine(), c.hardwareId, c.vendor, c.product);
    std::set<std::string> expected;
    for (const std::string& id : before) {
      if (!c.removed.count(id)) expected.insert(id);
    }
    EXPECT_EQ(InstanceIds(sim.devices.Dump()), expected) << c.name;
    // Every device set the removal opens must be destroyed again, including on the paths where
    // nothing is found.
    EXPECT_EQ(sim.devices.OpenSetCount(), 0) << c.name << ": every set destroyed";
  }
}

// The search alone, for the note the printer step makes when a printer of
// the family stays: the id that finds the nodes, and nothing removed.
TEST(UsbPrinterDevice, FindingTheNodesRemovesNothing) {
  // `found` is the id that located the nodes: the given hardware id when it matches, otherwise the
  // USB id built from vendor and product; it is empty when nothing matches.
  struct Case {
    const char* name;
    const char* hardwareId;
    uint32_t vendor, product;
    std::string found;
  } cases[] = {
      {"the hardware id finds them", "USBPRINT\\VelaVela_7K5C21", 0x0A5F, 0x0042, "USBPRINT\\VelaVela_7K5C21"},
      {"an unknown hardware id: the USB id of vendor and product", "USBPRINT\\NoSuchModel", 0x0A5F, 0x0042,
       "USB\\VID_0A5F&PID_0042"},
      {"no hardware id", nullptr, 0x0A5F, 0x0042, "USB\\VID_0A5F&PID_0042"},
      {"nothing matches", "USBPRINT\\NoSuchModel", 0x1234, 0x5678, ""},
      {"no hardware id and nothing matches", nullptr, 0x1234, 0x5678, ""},
      {"compared case-sensitively", "usbprint\\velavela_7k5c21", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SimMachine sim;
    StageUsbPrinters(sim.devices);
    // The whole machine dump, not only the device tree, is compared afterwards, so a lookup that
    // changes anything at all fails.
    const std::string before = sim.Dump();
    EXPECT_EQ(FindUsbPrinterDevice(sim.machine(), c.hardwareId, c.vendor, c.product), c.found) << c.name;
    EXPECT_EQ(sim.Dump(), before) << c.name;
    EXPECT_EQ(sim.devices.OpenSetCount(), 0) << c.name << ": every set destroyed";
  }
}

// Whatever call fails, only the family's two nodes may go, and every
// device set is destroyed again.
TEST(UsbPrinterDevice, FaultLoop) {
  // Runs the removal repeatedly against a freshly staged machine, with `check` called for each
  // run.
  testing::FaultLoop loop;
  loop.arrange = [](SimMachine& sim) { StageUsbPrinters(sim.devices); };
  loop.work = [](Machine& machine) {
    RemoveUsbPrinterDevice(machine, "USBPRINT\\VelaVela_7K5C21", 0x0A5F, 0x0042);
    return 0;
  };
  // Dump differences the removal may cause: only the two family nodes may go, and any other change
  // fails the run.
  loop.allowedChanges = {std::string("- device ") + kVelaPrint, std::string("- device ") + kVelaUsb};
  loop.check = [](const testing::FaultRun& run) {
    // With no fault injected, both allowed removals must actually happen; when a call is made to
    // fail, a run with fewer changes still passes.
    if (!run.Injected()) {
      EXPECT_EQ(run.changes.size(), 2u) << run.Describe() << ": both nodes go when nothing fails";
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex
