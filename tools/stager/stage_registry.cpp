// Registry keys and values in the 64-bit view, as the program sees them.
#include <set>

#include "tools/stager/stager.h"

namespace prunex::stager {

using machine::MachineDescription;
using machine::RegistryKeyDescription;

namespace {

// Every open, create and delete in this file passes this flag, so a 32-bit and a 64-bit build of
// the program reach the same keys rather than the redirected 32-bit copies.
constexpr REGSAM kView = KEY_WOW64_64KEY;

// Splits at the first backslash and matches the part before it, by SameName, against the short or
// long root names. For example "HKLM\Software\X" gives HKEY_LOCAL_MACHINE and "Software\X", while
// "HKLM" alone gives an empty sub. An unknown root returns false after *sub has already been set.
bool SplitKeyPath(const std::string& path, HKEY* root, std::string* sub) {
  const size_t cut = path.find('\\');
  const std::string name = path.substr(0, cut);
  *sub = cut == std::string::npos ? std::string() : path.substr(cut + 1);
  const std::pair<const char*, HKEY> roots[] = {
      {"HKLM", HKEY_LOCAL_MACHINE}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKCU", HKEY_CURRENT_USER},  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKCR", HKEY_CLASSES_ROOT},  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKU", HKEY_USERS},          {"HKEY_USERS", HKEY_USERS},
  };
  for (const auto& [rootName, handle] : roots) {
    if (SameName(name, rootName)) {
      *root = handle;
      return true;
    }
  }
  return false;
}

// The first query only learns the size and the second fills the buffer. The string is cut to the
// size the second call reports, and any failure gives nullopt, which never equals a value that was
// meant to be set.
std::optional<machine::DataValue> ReadValue(HKEY key, const std::string& name) {
  DWORD type = 0, size = 0;
  if (::RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::string bytes(size, '\0');
  if (::RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  bytes.resize(size);
  return machine::DecodeValue(type, bytes);
}

std::string KeyWhat(const RegistryKeyDescription& k) { return std::string("registry key ") + Quoted(k.path); }

// RegCreateKeyEx opens the key if it is already there and makes it and any missing parents
// otherwise, so staging the same key twice is harmless. Each value is then deleted (no value) or
// written and read back. Value errors are gathered into one Failed line for the key, and values
// that cannot be reproduced are reported as not here.
void StageKey(const RegistryKeyDescription& k, Report& report) {
  HKEY root = nullptr;
  std::string sub;
  if (!SplitKeyPath(k.path, &root, &sub)) {
    report.Failed(KeyWhat(k), "no such root");
    return;
  }
  HKEY key = nullptr;
  LONG status = ::RegCreateKeyExA(root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    report.Failed(KeyWhat(k), std::string("RegCreateKeyEx: ") + ErrorText(status));
    return;
  }
  std::string failures;
  for (const auto& value : k.values) {
    if (!value.value) {
      status = ::RegDeleteValueA(key, value.name.c_str());
      // A value that is already absent is what the description asks for.
      if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    } else {
      uint32_t type = 0;
      std::string bytes;
      machine::EncodeValue(*value.value, &type, &bytes);
      // A value that AnsiLoss says cannot pass through the ANSI calls unchanged is skipped, not
      // written in altered form.
      if (const std::string loss = AnsiLoss(type, bytes); !loss.empty()) {
        report.NotHere("registry value " + Quoted(k.path) + " " + Quoted(value.name), loss);
        continue;
      }
      status = ::RegSetValueExA(key, value.name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size()));
      // A read-back is what proves the write: a value that was set but reads differently counts
      // against the key.
      if (status == ERROR_SUCCESS && ReadValue(key, value.name) != value.value) {
        // Raw bytes stored under a string type can come back with an added terminating NUL, so
        // that mismatch is reported as not reproducible here, not as a failure.
        if (value.value->kind == machine::DataValue::Kind::kBinary &&
            (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
          report.NotHere("registry value " + Quoted(k.path) + " " + Quoted(value.name),
                         "text written without its NUL reads back with one");
        } else {
          failures += std::string(" ") + Quoted(value.name) + " reads back different";
        }
      }
    }
    if (status != ERROR_SUCCESS) failures += std::string(" ") + Quoted(value.name) + ": " + ErrorText(status);
  }
  ::RegCloseKey(key);
  if (failures.empty()) {
    report.Staged(KeyWhat(k));
  } else {
    report.Failed(KeyWhat(k), std::string("values") + failures);
  }
}

// A path with an empty sub is refused so a whole root is never deleted, and a key that cannot be
// opened counts as already gone.
void DeleteKey(const RegistryKeyDescription& k, Report& report) {
  HKEY root = nullptr;
  std::string sub;
  if (!SplitKeyPath(k.path, &root, &sub) || sub.empty()) {
    report.Failed(KeyWhat(k), "a root cannot be taken away");
    return;
  }
  HKEY key = nullptr;
  if (::RegOpenKeyExA(root, sub.c_str(), 0, KEY_ALL_ACCESS | kView, &key) != ERROR_SUCCESS) {
    report.Staged(KeyWhat(k) + " (not there)");
    return;
  }
  LONG status = ::RegDeleteTreeA(key, nullptr);
  ::RegCloseKey(key);
  // RegDeleteTree with a null subkey clears the key's values and subkeys but leaves the key
  // itself, so the key is then deleted from its root, in the 64-bit view, only if clearing worked.
  if (status == ERROR_SUCCESS) status = ::RegDeleteKeyExA(root, sub.c_str(), kView, 0);
  if (status == ERROR_SUCCESS) {
    report.Staged(KeyWhat(k) + " (taken away)");
  } else {
    report.Failed(KeyWhat(k), std::string("cannot be taken away: ") + ErrorText(status));
  }
}

// A key's values and, below it, every key: a key below is given when it
// holds values or nothing lies below it.
void DescribeKey(HKEY key, const std::string& path, bool named, std::set<std::string>* seen,
                 std::vector<RegistryKeyDescription>* out) {
  // The folded path stops a key from being described twice when scope entries overlap, such as
  // "HKLM\Software" and "HKLM\Software\X".
  if (!seen->insert(machine::FoldAscii(path)).second) return;
  // The longest name and data sizes size the buffers below. The return code is ignored, so on
  // failure the sizes stay zero and the buffers start small.
  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
  ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName, &maxData,
                     nullptr, nullptr);
  RegistryKeyDescription described{path, true, {}};
  // The longest name excludes its terminator, hence the extra room.
  std::vector<char> name(maxName + 2);
  std::string data(maxData + 1, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
    const LONG status = ::RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data.data()), &dataSize);
    // On ERROR_MORE_DATA both buffers grow and the same index is tried again, because --i cancels
    // the loop's ++i. A name buffer of 10 becomes 276.
    if (status == ERROR_MORE_DATA) {
      name.resize(name.size() * 2 + 256);
      data.resize(data.size() * 2 + 256);
      --i;
      continue;
    }
    // ERROR_NO_MORE_ITEMS, or any other error, ends the enumeration.
    if (status != ERROR_SUCCESS) break;
    described.values.push_back(
        machine::NamedValue{std::string(name.data(), nameSize), machine::DecodeValue(type, data.substr(0, dataSize))});
  }
  // Keys named in the scope are always recorded. A key found below is recorded only if it has
  // values or is a leaf, since a deeper recorded key already implies the empty keys above it.
  if (named || !described.values.empty() || subKeys == 0) out->push_back(described);
  std::vector<char> child(maxSubKey + 2);
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    DWORD size = static_cast<DWORD>(child.size());
    const LONG status = ::RegEnumKeyExA(key, i, child.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) {
      child.resize(child.size() * 2 + 256);
      --i;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    children.emplace_back(child.data(), size);
  }
  for (const std::string& c : children) {
    HKEY sub = nullptr;
    // A child that cannot be opened for reading is skipped, with nothing recorded for it.
    if (::RegOpenKeyExA(key, c.c_str(), 0, KEY_READ | kView, &sub) != ERROR_SUCCESS) continue;
    DescribeKey(sub, path + "\\" + c, false, seen, out);
    ::RegCloseKey(sub);
  }
}

}  // namespace

// Deletions run before creations so that an absent "HKCU\A" does not wipe a present "HKCU\A\B"
// staged earlier in the list.
void StageRegistry(const MachineDescription& d, Report& report) {
  for (const RegistryKeyDescription& k : d.registry) {
    if (!k.present) DeleteKey(k, report);
  }
  for (const RegistryKeyDescription& k : d.registry) {
    if (k.present) StageKey(k, report);
  }
}

// A scope key that cannot be opened is recorded once as absent. A key whose root is unknown is
// left out entirely.
void DescribeRegistry(const MachineDescription& scope, MachineDescription* out) {
  std::set<std::string> seen;
  for (const RegistryKeyDescription& k : scope.registry) {
    HKEY root = nullptr;
    std::string sub;
    if (!SplitKeyPath(k.path, &root, &sub)) continue;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(root, sub.c_str(), 0, KEY_READ | kView, &key) != ERROR_SUCCESS) {
      if (seen.insert(machine::FoldAscii(k.path)).second) out->registry.push_back(RegistryKeyDescription{k.path, false, {}});
      continue;
    }
    DescribeKey(key, k.path, true, &seen, &out->registry);
    ::RegCloseKey(key);
  }
}

}  // namespace prunex::stager
