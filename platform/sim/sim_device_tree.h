// An in-memory device tree: nodes with an instance id, hardware ids and a
// parent. A device set is a snapshot of the nodes when it was made; a node
// removed later stays in the snapshot, and its properties are gone.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/device_tree.h"

namespace prunex::platform::sim {

class SimDeviceTree : public IDeviceTree {
 public:
  // Adds a node below `parent` (0: the root) and returns it.
  DeviceNode AddDevice(const std::string& instanceId, const std::vector<std::string>& hardwareIds,
                       DeviceNode parent = 0);
  bool Exists(DeviceNode node) const { return nodes_.count(node) != 0; }
  int OpenSetCount() const { return static_cast<int>(sets_.size()); }
  // Every node in the order it was added, for describing the machine.
  struct Entry {
    DeviceNode node = 0;
    std::string instanceId;
    std::vector<std::string> hardwareIds;
    DeviceNode parent = 0;
  };
  std::vector<Entry> Entries() const;
  std::string Dump() const;

  WinError GetAllClassDevices(DeviceSetHandle* set) override;
  WinError EnumDeviceInfo(DeviceSetHandle set, uint32_t index, DeviceInfo* device) override;
  WinError GetDeviceHardwareIds(DeviceSetHandle set, const DeviceInfo& device, uint32_t bufferSize,
                                std::string* ids) override;
  WinError RemoveDevice(DeviceSetHandle set, const DeviceInfo& device) override;
  WinError DestroyDeviceInfoList(DeviceSetHandle set) override;
  uint32_t GetParent(DeviceNode node, DeviceNode* parent) override;
  uint32_t GetChild(DeviceNode node, DeviceNode* child) override;
  uint32_t GetNodeHardwareIds(DeviceNode node, uint32_t bufferSize, std::string* ids) override;

 private:
  struct Node {
    std::string instanceId;
    std::vector<std::string> hardwareIds;
    DeviceNode parent = 0;
  };
  static std::string MultiString(const std::vector<std::string>& ids);
  void RemoveTree(DeviceNode node);

  std::map<DeviceNode, Node> nodes_;  // in the order they were added
  std::map<uintptr_t, std::vector<DeviceNode>> sets_;
  DeviceNode nextNode_ = 1;
  uintptr_t nextSet_ = 0x4000;
};

}  // namespace prunex::platform::sim
