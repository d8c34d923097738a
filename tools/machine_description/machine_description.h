// A machine described as plain data: what a test, prunexctl or the stager
// puts on a machine before the program runs. It knows nothing of the
// simulated machine (sim_description.h loads it there) and nothing of JSON
// (description_json.h reads and writes it; docs/machine-description.md is
// the format).
//
// Every field holds its default until the description says otherwise, so a
// description names only what differs from a standard machine. Lists keep
// the order they were written in; names are compared by the platform's rule
// when a description is loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace prunex::machine {

// A registry value or a printer data value.
struct DataValue {
  enum class Kind { kText, kExpand, kMulti, kDword, kBinary };
  Kind kind = Kind::kText;
  std::string text;                // kText, kExpand
  std::vector<std::string> multi;  // kMulti
  uint32_t dword = 0;              // kDword
  std::string bytes;               // kBinary: the raw bytes
  uint32_t type = 3;               // kBinary: the registry type the bytes carry (REG_BINARY)
  friend bool operator==(const DataValue&, const DataValue&) = default;
};

struct NamedValue {
  std::string name;  // "" is a key's default value
  std::optional<DataValue> value;  // none: the value is not there (a default taken away)
};

// The version record: a kind names a Windows release, the fields override it.
struct SystemDescription {
  std::string version = "7";  // see kVersionKinds in description_json.h
  std::optional<uint32_t> platformId, major, minor, build;
  std::optional<std::string> servicePack;
  std::string computerName = "PRUNEX-SIM";
  // "yes" (the Administrators group enabled), "no" (not in the token) or
  // "deny-only" (in the token for deny only, as an unelevated administrator).
  std::string administrator = "yes";
  std::string environment = "Windows x64";  // the printer environment the machine runs
};

// The folders the file system names (empty: the standard one).
struct FolderSettings {
  std::string windows, system, temp, current;
};

struct JobDescription {
  std::string document;
};

struct PrinterDescription {
  std::string name;    // a connection: the share name on `server`
  std::string server;  // non-empty: this user's connection to \\server\name
  std::string driver;
  std::string port = "LPT1:";
  std::string shareName, comment, location, sepFile;
  std::string printProcessor = "winprint";
  std::string datatype = "RAW";
  std::string parameters;
  // Attribute bits beyond those the machine sets itself (local, network) and
  // the default flag.
  uint32_t attributes = 0;
  uint32_t priority = 1;
  uint32_t defaultPriority = 0, startTime = 0, untilTime = 0, status = 0, averagePpm = 0;
  bool isDefault = false;
  std::vector<NamedValue> data;  // printer data, every value present
  std::vector<JobDescription> jobs;
};

struct DriverDescription {
  std::string environment;  // "Windows x64", "Windows NT x86" or "Windows 4.0"
  std::string name;
  uint32_t version = 3;
  std::string driverPath, dataFile, configFile;
  std::string helpFile;
  std::vector<std::string> dependentFiles;  // none empty: a multi-string could not hold it
};

// A port monitor or a print processor.
struct SpoolerModule {
  std::string environment;
  std::string name;
  std::string dll;
};

struct ServiceDescription {
  std::string name;
  bool present = true;  // false: a default service that is not there
  std::string state = "stopped";  // "stopped", "start pending", "stop pending", "running"
  uint32_t stopDelay = 0;  // status queries a stop stays pending
  bool markedForDelete = false;
};

struct RegistryKeyDescription {
  std::string path;  // "HKLM\SOFTWARE\...": root abbreviation, backslashes
  bool present = true;  // false: a default key that is not there, with its sub-keys
  std::vector<NamedValue> values;
};

struct FileDescription {
  std::string path;  // "C:\...", absolute
  bool present = true;  // false: a default file or folder that is not there, with what is below
  bool folder = false;
  std::string bytes;  // a file's content
  // Attribute bits other than the folder bit; none: the default (archive for
  // a file, nothing for a folder).
  std::optional<uint32_t> attributes;
  // Another program holds the file open, sharing these (kFileShare... bits).
  std::optional<uint32_t> heldOpenSharing;
};

struct IniEntry {
  std::string key;
  std::string value;
};
struct IniSection {
  std::string name;
  std::vector<IniEntry> entries;
};
// Entries written into an INI file with the platform's profile rules, after
// the files are in place.
struct IniFileDescription {
  std::string path;  // "C:\...", or a bare name in the Windows folder ("win.ini")
  std::vector<IniSection> sections;
};

struct DeviceDescription {
  std::string instanceId;
  std::vector<std::string> hardwareIds;
  std::string parent;  // the instance id of another device; empty: below the root
};

struct ShellFolderDescription {
  int csidl = 0;
  std::optional<std::string> path;  // none: the folder has no path (its lookup fails)
};

struct MachineDescription {
  SystemDescription system;
  FolderSettings folders;
  std::vector<PrinterDescription> printers;
  std::vector<DriverDescription> drivers;
  std::vector<SpoolerModule> monitors;
  std::vector<SpoolerModule> printProcessors;
  std::vector<ServiceDescription> services;
  std::vector<RegistryKeyDescription> registry;
  std::vector<FileDescription> files;
  std::vector<IniFileDescription> ini;
  std::vector<DeviceDescription> devices;
  std::vector<ShellFolderDescription> shellFolders;
};

}  // namespace prunex::machine

namespace prunex::machine {

// A Windows release by its short name, with the version record it reports.
struct VersionKind {
  const char* name;
  uint32_t platformId, major, minor, build;
};
// "win32s", "95", "98", "me", "nt351", "nt4", "2000", "xp", "2003", "vista",
// "7", "8", "8.1", "10".
const std::vector<VersionKind>& VersionKinds();
const VersionKind* FindVersionKind(const std::string& name);

// The version record a description gives: its kind with the overrides.
struct VersionRecord {
  uint32_t platformId = 0, major = 0, minor = 0, build = 0;
  std::string servicePack;
};
// Falls back on "7" for an unknown kind (the reader refuses those).
VersionRecord ResolveVersion(const SystemDescription& system);

// The printer environments the spooler knows, in their usual spelling; the
// usual spelling of `name` when it is one of them (any case), else "".
const std::vector<std::string>& Environments();
std::string CanonicalEnvironment(const std::string& name);

// Shell folder ids by the names Windows gives them without "CSIDL_", in
// lower case ("startup" is 7). The name of an id, or "" when it has none.
std::string ShellFolderName(int csidl);
std::optional<int> ShellFolderId(const std::string& name);

// Names in a description compare as the platform compares ASCII letters.
bool SameNameAscii(const std::string& a, const std::string& b);
std::string FoldAscii(std::string text);

// The bytes a value is stored as, with its registry type, and back: a value
// that does not read back as the same bytes is described as binary.
void EncodeValue(const DataValue& value, uint32_t* type, std::string* bytes);
DataValue DecodeValue(uint32_t type, const std::string& bytes);

}  // namespace prunex::machine
