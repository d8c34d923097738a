// Traces of the maker's installer: the folders it registered (the OEM
// paths, searched by the file step), its restart program and Win32s
// registration file, and the copies of driver INF files the platform keeps
// as oem*.inf that carry the scripts' text on the scripts' line.
#pragma once

#include "cleanup/file_removal.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

inline constexpr char kOemPathsKey[] = "SOFTWARE\\VANTORIS\\OEM7K\\OEMPaths";
inline constexpr char kRestartProgram[] = "QRESTART.EXE";
inline constexpr char kRegistrationFile[] = "qreg32s.ini";

// Appends the data of every value of the OEM paths key (HKLM) to the plan's
// `oemPaths`, then drops adjacent duplicates and sorts the list, whether or
// not the key opened. A value whose name or data is longer than the
// 260-byte buffers it is read into is passed over, and a failed
// enumeration ends the walk.
void ReadOemPaths(platform::Machine& machine, CProfileDatabase& database);

// Deletes one OEM INF file of `folder` (which ends in a backslash) when its
// line `oemInfMatchLineNumber`, read as the C library reads text lines of at
// most 259 characters, begins with `oemInfMatchLineString` (letter case
// counts), and with it its precompiled companion (".PNF") when there is one.
// Read-only, hidden and system bits are cleared first; nothing is retried or
// scheduled. A line number of 0 or less, or an empty match text, matches
// nothing: an empty text would take every vendor's INF files. A matching
// file that names a driver still installed (`driversStillInstalled`, see
// `OemInfText::NamesDriver`), or any matching file when the driver step
// could not tell which drivers are installed, stays and is noted in
// `leftByRule` under "OEM INF files".
void CheckOemInf(platform::Machine& machine, CProfileDatabase& database, const platform::FindData& file,
                 const char* folder);

// The end of the file step, after the named files. With no printer of the
// family staying: the restart program goes (not on Win32s, and not when a
// restart is already needed), and on Win32s a listed registration file in
// the Windows folder is handed to the delayed-rename list. When the scripts
// ask for it, every oem*.inf of the INF folder is checked.
void RemoveLeftovers(FileRemovalContext& context, bool registrationFileListed);

}  // namespace prunex
