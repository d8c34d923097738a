// Trees far deeper than any stack would hold one call per level: a program
// may make such keys, folders and device chains through the machine's own
// calls, and the machine must still list, dump and destroy them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"

namespace prunex::platform::sim {
namespace {

constexpr size_t kDeep = 20000;

TEST(SimDeepTrees, AKeyTwentyThousandLevelsDeepIsMadeListedAndDestroyed) {
  std::string sub = "Software";
  for (size_t i = 0; i < kDeep; ++i) sub += "\\k";
  {
    SimMachine sim;
    IRegistry& registry = sim.machine().registry;
    KeyHandle key;
    ASSERT_EQ(registry.CreateKey(kHkeyLocalMachine, sub, kKeyAllAccess, &key), kErrSuccess);
    EXPECT_EQ(registry.SetValue(key, "bottom", RegistryValue{kRegDword, std::string(4, '\1')}), kErrSuccess);
    EXPECT_EQ(registry.CloseKey(key), kErrSuccess);
    KeyHandle top;
    ASSERT_EQ(registry.OpenKey(kHkeyLocalMachine, "Software\\k", kKeyRead, &top), kErrSuccess);
    std::string name;
    EXPECT_EQ(registry.EnumKey(top, 0, &name), kErrSuccess);
    EXPECT_EQ(name, "k");
    registry.CloseKey(top);
    EXPECT_EQ(sim.registry.GetString("HKLM\\" + sub, "bottom"), std::string(4, '\1'));
    // The machine goes out of scope here with the whole chain. (Its dump
    // names every key's full path, so a chain this deep makes hundreds of
    // megabytes of text; the dump walks with a list of its own too.)
  }
  // And a tree taken apart leaf first through the calls leaves the rest.
  SimMachine sim;
  IRegistry& registry = sim.machine().registry;
  KeyHandle key;
  ASSERT_EQ(registry.CreateKey(kHkeyLocalMachine, sub, kKeyAllAccess, &key), kErrSuccess);
  registry.CloseKey(key);
  EXPECT_EQ(registry.DeleteKey(kHkeyLocalMachine, "Software\\k"), kErrAccessDenied) << "it has sub-keys";
  std::string path = sub;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(registry.DeleteKey(kHkeyLocalMachine, path), kErrSuccess);
    path.resize(path.size() - 2);
  }
  EXPECT_TRUE(sim.registry.KeyExists("HKLM\\" + path));
  EXPECT_FALSE(sim.registry.KeyExists("HKLM\\" + path + "\\k"));
}

// Listing by index remembers where it stood; a key or value added or
// deleted between two calls must not leave it standing on a stale place.
TEST(SimDeepTrees, EnumerationByIndexFollowsChangesBetweenCalls) {
  SimMachine sim;
  IRegistry& registry = sim.machine().registry;
  for (const char* name : {"a", "b", "c", "d"}) sim.registry.SetString(std::string("HKCU\\List\\") + name, name, "x");
  KeyHandle list;
  ASSERT_EQ(registry.OpenKey(kHkeyCurrentUser, "List", kKeyAllAccess, &list), kErrSuccess);
  std::string name;
  ASSERT_EQ(registry.EnumKey(list, 1, &name), kErrSuccess);
  EXPECT_EQ(name, "b");
  ASSERT_EQ(registry.DeleteKey(list, "b"), kErrSuccess);
  ASSERT_EQ(registry.EnumKey(list, 1, &name), kErrSuccess);
  EXPECT_EQ(name, "c") << "the next key moves up to the deleted one's index";
  KeyHandle added;
  ASSERT_EQ(registry.CreateKey(list, "bb", kKeyAllAccess, &added), kErrSuccess);
  registry.CloseKey(added);
  ASSERT_EQ(registry.EnumKey(list, 2, &name), kErrSuccess);
  EXPECT_EQ(name, "c");
  ASSERT_EQ(registry.EnumKey(list, 0, &name), kErrSuccess) << "going back starts again";
  EXPECT_EQ(name, "a");
  EXPECT_EQ(registry.EnumKey(list, 4, &name), kErrNoMoreItems);

  for (const char* value : {"v1", "v2", "v3"}) registry.SetValue(list, value, RegistryValue{kRegSz, std::string("x\0", 2)});
  ASSERT_EQ(registry.EnumValue(list, 1, &name), kErrSuccess);
  EXPECT_EQ(name, "v2");
  ASSERT_EQ(registry.DeleteValue(list, "v1"), kErrSuccess);
  ASSERT_EQ(registry.EnumValue(list, 1, &name), kErrSuccess);
  EXPECT_EQ(name, "v3");
  registry.SetValue(list, "v0", RegistryValue{kRegSz, std::string("x\0", 2)});
  ASSERT_EQ(registry.EnumValue(list, 1, &name), kErrSuccess);
  EXPECT_EQ(name, "v2");
  registry.CloseKey(list);
}

TEST(SimDeepTrees, AHandleFollowsItsKeyWhenOthersComeAndGo) {
  SimMachine sim;
  IRegistry& registry = sim.machine().registry;
  KeyHandle key;
  ASSERT_EQ(registry.CreateKey(kHkeyCurrentUser, "Software\\A", kKeyAllAccess, &key), kErrSuccess);
  ASSERT_EQ(registry.DeleteKey(kHkeyCurrentUser, "Software\\A"), kErrSuccess);
  RegistryValue value{kRegSz, std::string("x\0", 2)};
  EXPECT_NE(registry.SetValue(key, "v", value), kErrSuccess) << "the key behind the handle is gone";
  KeyHandle again;
  ASSERT_EQ(registry.CreateKey(kHkeyCurrentUser, "Software\\A", kKeyAllAccess, &again), kErrSuccess);
  EXPECT_EQ(registry.SetValue(key, "v", value), kErrSuccess) << "a handle names its path, as the sim keeps it";
  EXPECT_EQ(sim.registry.GetString("HKCU\\Software\\A", "v"), "x");
  registry.CloseKey(key);
  registry.CloseKey(again);
}

TEST(SimDeepTrees, AFolderChainAtThePathLimitIsMadeAndListed) {
  SimMachine sim;
  std::string folder = "C:";
  while (folder.size() + 2 + 6 < 32767) folder += "\\a";
  sim.files.AddFile(folder + "\\f.txt", "x");
  EXPECT_TRUE(sim.files.IsFolder(folder));
  EXPECT_EQ(sim.files.Contents(folder + "\\f.txt"), "x");
  std::vector<FindData> found;
  ASSERT_EQ(sim.machine().files.FindFiles(folder + "\\*.txt", &found), kErrSuccess);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "f.txt");
}

TEST(SimDeepTrees, ADeviceChainTwentyThousandLongIsRemovedWhole) {
  SimMachine sim;
  sim.devices.AddDevice("ROOT\\OTHER", {"OTHER"}, 0);
  DeviceNode parent = 0, top = 0;
  for (size_t i = 0; i < kDeep; ++i) {
    parent = sim.devices.AddDevice("ROOT\\D" + std::to_string(i), {"ID"}, parent);
    if (i == 0) top = parent;
  }
  IDeviceTree& setup = sim.machine().devices;
  DeviceSetHandle set;
  ASSERT_EQ(setup.GetAllClassDevices(&set), kErrSuccess);
  DeviceInfo info;
  info.node = top;
  EXPECT_EQ(setup.RemoveDevice(set, info), kErrSuccess);
  setup.DestroyDeviceInfoList(set);
  EXPECT_EQ(sim.devices.Dump(), "device ROOT\\OTHER parent (root) ids OTHER\n");
}

}  // namespace
}  // namespace prunex::platform::sim
