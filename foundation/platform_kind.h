// The classification of the running Windows version that every
// platform-dependent rule uses. The numbering is the program's own and not
// in version order (Me comes after the NT kinds).
#pragma once

namespace prunex {

enum PlatformKind : int {
  PK_UNCLASSIFIED = 0,
  PK_WIN32S = 1,
  PK_WIN95 = 2,
  PK_WIN98 = 3,
  PK_WINNT3 = 4,
  PK_WINNT4 = 5,
  PK_WIN2000 = 6,
  PK_WINME = 7,
  PK_WINXP = 8,
};

enum PlatformFamily : int {
  PF_UNCLASSIFIED = 0,
  PF_WIN32S = 1,
  PF_WIN9X = 2,
  PF_WINNT = 3,
};

}  // namespace prunex
