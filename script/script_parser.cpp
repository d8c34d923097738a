/*
 * Turns one uninstall script into profiles and settings in a CProfileDatabase, and finds script
 * files on disk. LoadUninstallScript reads the file through CScriptFile, adds one profile per line
 * of the manufacturer and driver sections, applies the settings and scanner sections, adds the
 * catch-all and ignore profiles, and ends with SortProfiles. Each profile line names a section
 * base; ParseProfileLine fills the profile's lists from the sections that base and each category
 * keyword name. Two values are read through the platform's profile reader instead of CScriptFile.
 */
#include "script/script_parser.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "text/text.h"
#include "text/path_parts.h"
#include "script/script_text.h"

namespace prunex {

namespace {

// Binds a category keyword to the profile list it fills through a pointer to member, so
// ParseProfileLine fills every category in one loop.
struct Category {
  const char* keyword;
  EntryList CUninstallProfile::*list;
};

// In the order the subsections are read.
constexpr std::array<Category, 10> kCategories = {{
    {kCategoryKeywords[0], &CUninstallProfile::deleteIni},
    {kCategoryKeywords[1], &CUninstallProfile::deleteLoadRun},
    {kCategoryKeywords[2], &CUninstallProfile::unSelfRegister},
    {kCategoryKeywords[3], &CUninstallProfile::printProcessors},
    {kCategoryKeywords[4], &CUninstallProfile::monitors},
    {kCategoryKeywords[5], &CUninstallProfile::services},
    {kCategoryKeywords[6], &CUninstallProfile::hooks},
    {kCategoryKeywords[7], &CUninstallProfile::files},
    {kCategoryKeywords[8], &CUninstallProfile::shortcuts},
    {kCategoryKeywords[9], &CUninstallProfile::registryKeys},
}};

// In the order of kStarterSections.
enum class StarterKind { kManufacturer, kDriver, kCatchAll, kIgnore };

// The cast relies on StarterKind following the order of kStarterSections.
const StarterSection& StarterOf(StarterKind kind) { return kStarterSections[static_cast<size_t>(kind)]; }

// Each string in the gathered buffer becomes one profile tied to scriptPath. Profiles other than
// manufacturer ones list their own name as a driver; manufacturer ones are matched by the first
// word of a driver's name instead.
void AddStarterProfiles(CProfileDatabase& database, const CScriptFile& reader, const char* scriptPath,
                        StarterKind kind) {
  // Zeroed because Collect writes nothing when the section yields no text, and the loop below must
  // then see an empty list. When the section does not fit, only the texts that did are read.
  char buffer[kStarterBufferSize] = {};
  GatherStarterSection(reader, StarterOf(kind), buffer);
  for (const char* line = buffer; line != nullptr && *line != '\0'; line = NextString(line)) {
    CUninstallProfile profile;
    CopyText(profile.scriptPath, scriptPath);
    profile.isManufacturer = kind == StarterKind::kManufacturer ? 1 : 0;
    profile.isCatchAll = kind == StarterKind::kCatchAll ? 1 : 0;
    profile.isIgnore = kind == StarterKind::kIgnore ? 1 : 0;
    ParseProfileLine(profile, reader, line);
    if (kind != StarterKind::kManufacturer) profile.drivers.Append(profile.name);
    database.profiles.push_back(std::move(profile));
  }
}

// Reads through the platform's profile reader, which opens the script again, and forces a
// terminator into the last byte before copying into the field.
void ReadProfileText(platform::IProfile& profileReader, const char* section, const char* key,
                     const char* scriptPath, FixedText& target) {
  char buffer[FixedText::kCapacity] = {};
  profileReader.GetPrivateProfileString(section, key, "", buffer, sizeof buffer, scriptPath);
  buffer[sizeof buffer - 1] = '\0';
  CopyText(target, buffer);
}

}  // namespace

// Sections marked wholeLines give key "=" value texts; the others give key names only, dropping
// anything after "=".
int32_t GatherStarterSection(const CScriptFile& reader, const StarterSection& section,
                             char (&buffer)[kStarterBufferSize]) {
  if (section.wholeLines) return reader.GetSectionLines(section.name, buffer, sizeof buffer);
  return reader.GetKeyNames(section.name, buffer, sizeof buffer);
}

// A null base or keyword counts as empty: base "Base" and keyword "Kw" give "Base.Kw". False when
// the name is longer than a field, so no cut name, which could be another section's, is looked up.
bool CategorySectionName(std::string& name, const char* sectionBase, const char* keyword) {
  name = sectionBase ? sectionBase : "";
  name += '.';
  name += keyword ? keyword : "";
  return name.size() <= FixedText::kMaxLength;
}

int32_t GatherCategorySection(const CScriptFile& reader, const char* sectionName,
                              char (&buffer)[kCategoryBufferSize]) {
  return reader.GetSectionEntries(sectionName, buffer, sizeof buffer);
}

// On failure `failure` gets one of the fixed messages; on success it is emptied.
bool LoadUninstallScript(CProfileDatabase& database, const char* scriptPath,
                         platform::IFileSystem& files, platform::IProfile& profileReader,
                         std::string* failure) {
  auto fail = [&](const char* text) {
    if (failure) *failure = text;
    return false;
  };
  CScriptFile reader(files);
  if (!reader.Load(scriptPath)) return fail(kFailedToOpenFile);

  const int32_t mfgs = reader.GetKeyCount(StarterOf(StarterKind::kManufacturer).name);
  const int32_t drivers = reader.GetKeyCount(StarterOf(StarterKind::kDriver).name);
  const int32_t settings = reader.GetKeyCount(kSettingsSection);
  const int32_t scanner = reader.GetKeyCount(kScannerSection);
  const int32_t ignores = reader.GetKeyCount(StarterOf(StarterKind::kIgnore).name);
  const int32_t catchAlls = reader.GetKeyCount(StarterOf(StarterKind::kCatchAll).name);
  // Key counts decide presence, so a header with no keys counts as absent, and settings or scanner
  // sections alone do not make a loadable script.
  if (mfgs + drivers + ignores + catchAlls == 0) return fail(kNoStarterSections);

  // The order of adding matters: SortProfiles keeps the first profile of each name, so a name
  // already in the database, or added earlier here, wins over later ones.
  if (mfgs > 0) AddStarterProfiles(database, reader, scriptPath, StarterKind::kManufacturer);
  if (drivers > 0) AddStarterProfiles(database, reader, scriptPath, StarterKind::kDriver);

  if (settings > 0) {
    // This only turns picking off, so once any loaded script asks for it, it stays off.
    if (reader.GetInt(kSettingsSection, "NOPICK", 0) >= 1) database.pickPrinters = 0;
    if (reader.GetInt(kSettingsSection, "RemoveOEMInf", 0) >= 1) {
      FixedText matchText;
      ReadProfileText(profileReader, kSettingsSection, "OEMInfMatchLineString", scriptPath, matchText);
      // The profile reader opens the script again and answers a read it
      // could not make with the empty default, which the OEM INF step would
      // take as "every file matches". An empty text counts only when the
      // script itself gives none; otherwise the setting stays off.
      const std::vector<ScriptKey>& keys = reader.FindSection(kSettingsSection)->keys;
      // The section is found here, since settings > 0 needs FindSection to succeed.
      auto written = std::find_if(keys.begin(), keys.end(), [](const ScriptKey& k) {
        return EqualsNoCase(k.key.view(), "OEMInfMatchLineString");
      });
      const bool scriptHasText = written != keys.end() && !written->value.empty();
      // Three cases: a non-empty read is taken; an empty read with no value in the script is taken
      // as the script's own empty text; an empty read where the script has a value leaves the
      // setting off.
      if (!matchText.empty() || !scriptHasText) {
        database.removeOemInf = 1;
        database.oemInfMatchLineNumber = reader.GetInt(kSettingsSection, "OEMInfMatchLineNumber", 0);
        database.oemInfMatchLineString = matchText;
      }
    }
  }
  if (scanner > 0) {
    if (reader.GetInt(kScannerSection, "UninstallScanner", 0) > 0) database.uninstallScanner = 1;
    if (database.uninstallScanner) {
      // Major versions up to 5 use the XP key, later ones the Vista key.
      const char* key = database.platformMajorVersion() <= 5 ? "ProductGUID_XP" : "ProductGUID_VISTA";
      ReadProfileText(profileReader, kScannerSection, key, scriptPath, database.scannerProductKey);
      // Without a product key the scanner step is turned off.
      if (database.scannerProductKey.empty()) database.uninstallScanner = 0;
    }
  }

  if (catchAlls > 0) AddStarterProfiles(database, reader, scriptPath, StarterKind::kCatchAll);
  if (ignores > 0) AddStarterProfiles(database, reader, scriptPath, StarterKind::kIgnore);

  database.SortProfiles();
  if (failure) failure->clear();
  return true;
}

void ParseProfileLine(CUninstallProfile& profile, const CScriptFile& reader, const char* line) {
  // A line has the form name, section base, number: "Acme Laser",ACME,3 gives the name Acme Laser
  // once the quotes are trimmed, base ACME and number 3; a line with no third field gets 0.
  FixedText fields(line);
  char* first = fields.data();
  char* second = SplitAt(first, ',');
  char* third = SplitAt(second, ',');

  CopyText(profile.name, first);
  TrimChar(profile.name.data(), '"');
  CopyText(profile.sectionBase, second);
  profile.number = third ? ParseLeadingInt(third) : 0;

  EntryList scratch;
  // A category with no entries leaves the profile's list as it was, since ReadCategorySection then
  // returns false.
  for (const Category& c : kCategories) {
    if (ReadCategorySection(scratch, reader, profile.sectionBase.c_str(), c.keyword)) {
      profile.*c.list = scratch;
    }
  }
}

// The list ends sorted and without duplicates; true only when something is left.
bool ReadCategorySection(EntryList& list, const CScriptFile& reader, const char* sectionBase,
                         const char* keyword) {
  list.Clear();
  std::string name;
  if (!CategorySectionName(name, sectionBase, keyword)) return false;

  char buffer[kCategoryBufferSize] = {};
  // A negative return still means texts were written: a category section too large for the buffer
  // gives the entries that fit.
  if (GatherCategorySection(reader, name.c_str(), buffer) != 0) {
    for (const char* line = buffer; line != nullptr && *line != '\0'; line = NextString(line)) {
      list.Append(line);
    }
  }
  list.Sort();
  list.RemoveDuplicates();
  return !list.empty();
}

// Only the drive and folder parts of `directory` are used. The search makes that folder current
// and looks for `fileName` there; folders among the matches are skipped, and a path longer than a
// field is dropped rather than cut. The current folder is then set to `programFolder` whatever
// happened.
void FindScriptFiles(EntryList& paths, const char* directory, const char* fileName,
                     platform::IFileSystem& files, const char* programFolder) {
  if (IsEmptyText(directory)) return;
  PathParts parts = SplitPathParts(directory);
  std::string folder(parts.drive);
  folder += parts.dir;
  if (!folder.empty() && files.SetCurrentDirectory(folder) == platform::kErrSuccess) {
    std::vector<platform::FindData> found;
    if (files.FindFiles(folder + (fileName ? fileName : ""), &found) == platform::kErrSuccess) {
      for (const platform::FindData& entry : found) {
        if (entry.attributes & platform::kFileAttributeDirectory) continue;
        std::string path = folder + entry.name;
        if (path.size() <= FixedText::kMaxLength) paths.Append(FixedText(path));
      }
    }
  }
  if (!IsEmptyText(programFolder)) files.SetCurrentDirectory(programFolder);
}

// Sorting before RemoveDuplicates, as ReadCategorySection does, leaves each path once.
void SortScriptPaths(EntryList& paths) {
  paths.Sort();
  paths.RemoveDuplicates();
}

}  // namespace prunex
