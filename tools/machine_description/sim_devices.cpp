// Devices, each below its parent.
#include "tools/machine_description/sim_domains.h"

#include <map>
#include <set>
#include <vector>

#include "platform/sim/sim_names.h"

namespace prunex::machine {

namespace p = platform;
using platform::sim::NameKey;

std::optional<DescriptionError> LoadDevices(const MachineDescription& d, SimMachine& sim) {
  // Devices go in parents first, otherwise in the order given: each time the
  // first device (in that order) whose parent is in. A parent that never
  // comes is an error. The devices that wait for each parent are listed
  // once, so a long chain given children first costs its length.
  std::map<std::string, p::DeviceNode> nodes;
  std::map<std::string, size_t> given;                      // NameKey of the id -> index
  std::multimap<std::string, size_t> waitingFor;            // NameKey of the parent -> index
  std::set<size_t> ready;
  for (size_t i = 0; i < d.devices.size(); ++i) {
    const DeviceDescription& device = d.devices[i];
    if (!given.emplace(NameKey(device.instanceId), i).second) {
      return LoadError("devices", "the instance id " + device.instanceId + " is given twice");
    }
    if (device.parent.empty()) {
      ready.insert(i);
    } else {
      waitingFor.emplace(NameKey(device.parent), i);
    }
  }
  std::vector<bool> added(d.devices.size(), false);
  while (!ready.empty()) {
    const size_t i = *ready.begin();
    ready.erase(ready.begin());
    const DeviceDescription& device = d.devices[i];
    const p::DeviceNode parent = device.parent.empty() ? 0 : nodes.at(NameKey(device.parent));
    const std::string id = NameKey(device.instanceId);
    nodes[id] = sim.devices.AddDevice(device.instanceId, device.hardwareIds, parent);
    added[i] = true;
    const auto [from, to] = waitingFor.equal_range(id);
    for (auto it = from; it != to; ++it) ready.insert(it->second);
  }
  for (size_t i = 0; i < d.devices.size(); ++i) {
    if (!added[i]) {
      return LoadError("devices", "the parent of " + d.devices[i].instanceId +
                                  " is no device of the description, or the parents make a loop");
    }
  }
  return std::nullopt;
}

void DescribeDevices(SimMachine& sim, SimMachine& /*reference*/, MachineDescription* out) {
  std::map<p::DeviceNode, std::string> ids;
  for (const auto& node : sim.devices.Entries()) ids[node.node] = node.instanceId;
  for (const auto& node : sim.devices.Entries()) {
    auto parent = ids.find(node.parent);
    out->devices.push_back(DeviceDescription{node.instanceId, node.hardwareIds, parent == ids.end() ? "" : parent->second});
  }
}

}  // namespace prunex::machine
