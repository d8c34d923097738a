#include "printing/usb_device_removal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace prunex {

using namespace platform;

namespace {

constexpr uint32_t kMaxDevices = 10000;
constexpr int kComparedIds = 10;
constexpr uint32_t kDeviceIdsSize = 512;
constexpr uint32_t kNodeIdSize = 256;
constexpr size_t kTargetMax = 255;

bool BeginsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool IsUsbId(std::string_view id) { return BeginsWith(id, "USB\\"); }

// The first text of a multi-string.
std::string FirstId(const std::string& ids) { return std::string(ids.c_str()); }

// The first hardware id of a node, or "" when it cannot be read.
std::string NodeFirstId(IDeviceTree& tree, DeviceNode node) {
  std::string ids;
  if (tree.GetNodeHardwareIds(node, kNodeIdSize, &ids) != kCrSuccess) return {};
  return FirstId(ids);
}

// Whether one of the first ten ids begins with the target, byte for byte.
bool Matches(const std::string& ids, std::string_view target) {
  size_t pos = 0;
  for (int i = 0; i < kComparedIds && pos < ids.size() && ids[pos] != '\0'; ++i) {
    std::string_view id(ids.c_str() + pos);
    if (BeginsWith(id, target)) return true;
    pos += id.size() + 1;
  }
  return false;
}

// A search calls itself for a printing child and once more as a fallback; a
// well-formed tree needs four levels at the most. A tree whose nodes answer
// differently through the set and through the node (a child whose own ids
// never match the id its parent reports) must not recurse without end.
constexpr int kMaxDepth = 8;

// The given hardware id (at most 255 characters), or the vendor and product
// ids' USB id when none is given.
std::string TargetId(const char* hardwareId, uint32_t vendorId, uint32_t productId) {
  if (hardwareId != nullptr && hardwareId[0] != '\0') return std::string(hardwareId, strnlen(hardwareId, kTargetMax));
  char formed[kTargetMax + 1];
  std::snprintf(formed, sizeof formed, "USB\\VID_%04X&PID_%04X", vendorId, productId);
  return formed;
}

bool AnyDeviceMatches(IDeviceTree& tree, const std::string& target) {
  DeviceSetHandle set;
  if (tree.GetAllClassDevices(&set) != kErrSuccess) return false;
  bool matched = false;
  DeviceInfo device;
  for (uint32_t index = 0; !matched && index < kMaxDevices && tree.EnumDeviceInfo(set, index, &device) == kErrSuccess;
       ++index) {
    std::string ids;
    matched = tree.GetDeviceHardwareIds(set, device, kDeviceIdsSize, &ids) == kErrSuccess && Matches(ids, target);
  }
  tree.DestroyDeviceInfoList(set);
  return matched;
}

void RemoveAtDepth(Machine& machine, const char* hardwareId, uint32_t vendorId, uint32_t productId, int depth) {
  if (depth > kMaxDepth) return;
  IDeviceTree& tree = machine.devices;
  const std::string target = TargetId(hardwareId, vendorId, productId);
  const bool targetIsUsb = IsUsbId(target);

  bool matched = false;
  DeviceSetHandle set;
  if (tree.GetAllClassDevices(&set) == kErrSuccess) {
    bool remembered = false;
    DeviceNode rememberedNode = 0;
    bool printingChildHandled = false;
    DeviceInfo device;
    for (uint32_t index = 0; index < kMaxDevices && tree.EnumDeviceInfo(set, index, &device) == kErrSuccess;
         ++index) {
      std::string ids;
      if (tree.GetDeviceHardwareIds(set, device, kDeviceIdsSize, &ids) != kErrSuccess) continue;
      if (!Matches(ids, target)) continue;
      matched = true;
      if (!targetIsUsb) {
        DeviceNode parent = 0;
        if (tree.GetParent(device.node, &parent) == kCrSuccess && IsUsbId(NodeFirstId(tree, parent))) {
          remembered = true;
          rememberedNode = parent;
        }
        tree.RemoveDevice(set, device);
      } else {
        DeviceNode child = 0;
        std::string childId;
        if (tree.GetChild(device.node, &child) == kCrSuccess) childId = NodeFirstId(tree, child);
        if (BeginsWith(childId, "USBPRINT")) {
          // The nested call removes the child and, as its parent, this device.
          RemoveAtDepth(machine, childId.c_str(), 0, 0, depth + 1);
          printingChildHandled = true;
        } else if (!printingChildHandled) {
          remembered = true;
          rememberedNode = device.node;
        }
      }
    }
    if (remembered) {
      for (uint32_t index = 0; index < kMaxDevices && tree.EnumDeviceInfo(set, index, &device) == kErrSuccess;
           ++index) {
        if (device.node != rememberedNode) continue;
        std::string ids;
        if (tree.GetDeviceHardwareIds(set, device, kDeviceIdsSize, &ids) == kErrSuccess && IsUsbId(FirstId(ids))) {
          tree.RemoveDevice(set, device);
        }
        break;
      }
    }
    tree.DestroyDeviceInfoList(set);
  }
  if (hardwareId != nullptr && !matched) RemoveAtDepth(machine, nullptr, vendorId, productId, depth + 1);
}

}  // namespace

void RemoveUsbPrinterDevice(Machine& machine, const char* hardwareId, uint32_t vendorId, uint32_t productId) {
  RemoveAtDepth(machine, hardwareId, vendorId, productId, 0);
}

std::string FindUsbPrinterDevice(Machine& machine, const char* hardwareId, uint32_t vendorId, uint32_t productId) {
  const std::string target = TargetId(hardwareId, vendorId, productId);
  if (AnyDeviceMatches(machine.devices, target)) return target;
  if (hardwareId == nullptr) return {};
  const std::string fallback = TargetId(nullptr, vendorId, productId);
  return AnyDeviceMatches(machine.devices, fallback) ? fallback : std::string();
}

}  // namespace prunex
