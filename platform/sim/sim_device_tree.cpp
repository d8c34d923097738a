/*
 * Implements the device-tree interface over an in-memory map of nodes keyed by handles that only
 * grow, so walking the map visits nodes in the order they were added. GetAllClassDevices copies
 * every current handle into a numbered set, EnumDeviceInfo reads that copy by index, and the
 * set-based calls need the set to be open until DestroyDeviceInfoList drops it. Node properties
 * are always looked up live, so a node removed after a set was made is still enumerated but its
 * later lookups fail. Parent, child and node-id queries take bare node handles and return
 * configuration-manager codes instead of WinError.
 */
#include "platform/sim/sim_device_tree.h"

#include <cstring>
#include <map>
#include <vector>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

DeviceNode SimDeviceTree::AddDevice(const std::string& instanceId, const std::vector<std::string>& hardwareIds,
                                    DeviceNode parent) {
  // Handles start at 1 and never repeat, so 0 never names a node and can stand for "no parent".
  DeviceNode node = nextNode_++;
  nodes_[node] = Node{instanceId, hardwareIds, parent};
  return node;
}

std::vector<SimDeviceTree::Entry> SimDeviceTree::Entries() const {
  std::vector<Entry> out;
  for (const auto& [node, n] : nodes_) out.push_back(Entry{node, n.instanceId, n.hardwareIds, n.parent});
  return out;
}

std::string SimDeviceTree::Dump() const {
  std::string out;
  for (const auto& [node, n] : nodes_) {
    std::string ids;
    for (const std::string& id : n.hardwareIds) ids += " " + id;
    std::string parent = "(root)";
    // A parent that is 0 or has since been removed is written as "(root)".
    if (auto p = nodes_.find(n.parent); p != nodes_.end()) parent = p->second.instanceId;
    out += "device " + n.instanceId + " parent " + parent + " ids" + ids + "\n";
  }
  return out;
}

// Each id is followed by a NUL and one more NUL ends the list: {"A","BC"} gives "A\0BC\0\0", six
// characters.
std::string SimDeviceTree::MultiString(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) {
    out += id;
    out += '\0';
  }
  out += '\0';
  return out;
}

WinError SimDeviceTree::GetAllClassDevices(DeviceSetHandle* set) {
  std::vector<DeviceNode> snapshot;
  for (const auto& [node, n] : nodes_) snapshot.push_back(node);
  // Set numbers start at 0x4000 and are not reused after a set is destroyed.
  uintptr_t id = nextSet_++;
  sets_[id] = std::move(snapshot);
  *set = DeviceSetHandle{id};
  return kErrSuccess;
}

WinError SimDeviceTree::EnumDeviceInfo(DeviceSetHandle set, uint32_t index, DeviceInfo* device) {
  auto it = sets_.find(set.value);
  if (it == sets_.end()) return kErrInvalidHandle;
  // An index one past the snapshot reports no more items, which ends an enumeration loop.
  if (index >= it->second.size()) return kErrNoMoreItems;
  DeviceInfo info;
  info.node = it->second[index];
  *device = info;
  return kErrSuccess;
}

WinError SimDeviceTree::GetDeviceHardwareIds(DeviceSetHandle set, const DeviceInfo& device, uint32_t bufferSize,
                                             std::string* ids) {
  if (!sets_.count(set.value)) return kErrInvalidHandle;
  auto it = nodes_.find(device.node);
  // A node removed since the snapshot, and a node without ids, both give invalid data.
  if (it == nodes_.end() || it->second.hardwareIds.empty()) return kErrInvalidData;
  std::string text = MultiString(it->second.hardwareIds);
  // The size checked includes every terminator, so the example above needs 6. When the buffer is
  // too small, *ids is left as it was.
  if (text.size() > bufferSize) return kErrInsufficientBuffer;
  *ids = std::move(text);
  return kErrSuccess;
}

// The node and everything below it. The children of every node are found
// in one pass, and the subtree is walked with a list of its own: a chain of
// devices may be longer than the stack is deep.
void SimDeviceTree::RemoveTree(DeviceNode node) {
  std::multimap<DeviceNode, DeviceNode> children;
  // The child map is built before anything is erased, so descendants are still found after their
  // parent has gone from nodes_.
  for (const auto& [id, n] : nodes_) children.emplace(n.parent, id);
  std::vector<DeviceNode> pending{node};
  while (!pending.empty()) {
    const DeviceNode next = pending.back();
    pending.pop_back();
    const auto [from, to] = children.equal_range(next);
    for (auto it = from; it != to; ++it) pending.push_back(it->second);
    nodes_.erase(next);
  }
}

WinError SimDeviceTree::RemoveDevice(DeviceSetHandle set, const DeviceInfo& device) {
  if (!sets_.count(set.value)) return kErrInvalidHandle;
  if (!nodes_.count(device.node)) return kErrNoSuchDevinst;
  RemoveTree(device.node);
  return kErrSuccess;
}

WinError SimDeviceTree::DestroyDeviceInfoList(DeviceSetHandle set) {
  return sets_.erase(set.value) ? kErrSuccess : kErrInvalidHandle;
}

uint32_t SimDeviceTree::GetParent(DeviceNode node, DeviceNode* parent) {
  auto it = nodes_.find(node);
  // A top-level node has parent 0, which is never a node, so it reports no such node, as does a
  // node whose parent was removed.
  if (it == nodes_.end() || !nodes_.count(it->second.parent)) return kCrNoSuchDevNode;
  *parent = it->second.parent;
  return kCrSuccess;
}

uint32_t SimDeviceTree::GetChild(DeviceNode node, DeviceNode* child) {
  if (!nodes_.count(node)) return kCrNoSuchDevNode;
  // Map order makes the first child found the one added earliest.
  for (const auto& [id, n] : nodes_) {
    if (n.parent == node) {
      *child = id;
      return kCrSuccess;
    }
  }
  return kCrNoSuchDevNode;
}

uint32_t SimDeviceTree::GetNodeHardwareIds(DeviceNode node, uint32_t bufferSize, std::string* ids) {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return kCrNoSuchDevNode;
  // An existing node without ids gives no-such-value, not no-such-node.
  if (it->second.hardwareIds.empty()) return kCrNoSuchValue;
  std::string text = MultiString(it->second.hardwareIds);
  if (text.size() > bufferSize) return kCrBufferSmall;
  *ids = std::move(text);
  return kCrSuccess;
}

}  // namespace prunex::platform::sim
