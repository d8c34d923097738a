// The uninstall script format: one script parsed into profiles and settings
// of the database, the category subsections of a profile, and the search for
// script files in a folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "text/entry_list.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "script/profile_database.h"
#include "script/script_file.h"

namespace prunex {

inline constexpr const char kScriptFileName[] = "Qunz__7K.unv";

// Why a script contributed nothing.
inline constexpr const char kFailedToOpenFile[] = "failed to open file";
inline constexpr const char kNoStarterSections[] = "no starter sections";

// The gathering buffers: all lines of one starter section, and one category
// subsection. Lines past them are dropped with the rest of their section.
inline constexpr int32_t kStarterBufferSize = 260;
inline constexpr int32_t kCategoryBufferSize = 4096;

// The starter sections in the order their profiles arrive. The manufacturers'
// section is gathered as whole lines, the others as the text before the
// first "=" of each line.
struct StarterSection {
  const char* name;
  bool wholeLines;
};
inline constexpr std::array<StarterSection, 4> kStarterSections = {{
    {"UnPrinterMfgs", true},
    {"UnPrinterDrivers", false},
    {"Unz_CatchAll", false},
    {"Unx_Ignore", false},
}};
inline constexpr const char kSettingsSection[] = "CommandlineParam";
inline constexpr const char kScannerSection[] = "UnScannerDriver";

// The category keywords in the order their subsections are read.
inline constexpr std::array<const char*, 10> kCategoryKeywords = {
    "DeleteIni", "DeleteLoadRun", "UnSelfRegister", "PrintProcessors", "Monitors",
    "Services",  "Hooks",         "Files",          "Shortcuts",       "RegistryKeys",
};

// Gathers a starter section into the parser's buffer as LoadUninstallScript
// does; the lines that make profiles are the buffer's multi-string.
int32_t GatherStarterSection(const CScriptFile& reader, const StarterSection& section,
                             char (&buffer)[kStarterBufferSize]);

// The name of the subsection "<base>.<keyword>"; false when it would not fit
// a field, and such a subsection is never looked up.
bool CategorySectionName(std::string& name, const char* sectionBase, const char* keyword);

// Gathers a category subsection into the parser's buffer as
// ReadCategorySection does.
int32_t GatherCategorySection(const CScriptFile& reader, const char* sectionName,
                              char (&buffer)[kCategoryBufferSize]);

// Parses one script into the database: its profiles (sorted by name, the
// first arrival of a name staying) and its settings. False, with the reason
// in `failure` when given, when the script cannot be read or declares no
// profile; nothing of it is added then.
bool LoadUninstallScript(CProfileDatabase& database, const char* scriptPath,
                         platform::IFileSystem& files, platform::IProfile& profileReader,
                         std::string* failure = nullptr);

// Fills a prepared profile from a line "name,section base,number" and the
// category subsections named after the section base.
void ParseProfileLine(CUninstallProfile& profile, const CScriptFile& reader, const char* line);

// Replaces the list with the entries of the subsection "<base>.<keyword>",
// sorted and without duplicates; true when the subsection gave a line. A
// section name that would not fit a field is never looked up: cutting it
// could find another profile's subsection. Lines too long for an entry are
// dropped, not cut: a cut entry could name more than the line did.
bool ReadCategorySection(EntryList& list, const CScriptFile& reader, const char* sectionBase,
                         const char* keyword);

// Appends the full path of every file (not folder) named `fileName` in the
// folder part of `directory` (a path ending in a separator). The search goes
// through the process's current folder, which is set back to `programFolder`
// afterwards. Paths that would not fit a field are left out.
void FindScriptFiles(EntryList& paths, const char* directory, const char* fileName,
                     platform::IFileSystem& files, const char* programFolder);

// The order in which the found scripts are parsed: ascending by full path
// without regard to case, each path once.
void SortScriptPaths(EntryList& paths);

}  // namespace prunex
