#include "foundation/windows_components.h"

#include <algorithm>
#include <iterator>

#include "text/text.h"

namespace prunex {

namespace {

// The services of Windows that a printer package could plausibly name, by
// their key names: the spooler and what it stands on, the core of the
// system, networking and sharing, the device and scanning services, and the
// kernel drivers of the buses and ports a printer hangs on (older systems'
// names included). A name listed here that some system lacks costs nothing:
// the family's own services never carry these names.
constexpr std::string_view kServices[] = {
    // Printing and what it stands on.
    "Spooler", "PrintNotify", "PrintWorkflowUserSvc", "Fax", "RpcSs", "RpcEptMapper", "RpcLocator", "DcomLaunch",
    "PlugPlay", "Power", "BrokerInfrastructure", "SystemEventsBroker", "TimeBrokerSvc", "CoreMessagingRegistrar",
    "StateRepository",
    // The core of the system.
    "EventLog", "EventSystem", "SENS", "SamSs", "LSM", "KeyIso", "VaultSvc", "Netlogon", "NtLmSsp", "Schedule",
    "ProfSvc", "UserManager", "Winmgmt", "wmiApSrv", "CryptSvc", "gpsvc", "Appinfo", "seclogon", "FontCache",
    "Themes", "AudioSrv", "AudioEndpointBuilder", "ShellHWDetection", "SysMain", "msiserver", "TrustedInstaller",
    "wuauserv", "UsoSvc", "BITS", "DoSvc", "AppXSvc", "ClipSVC", "EFS", "VSS", "swprv", "WerSvc", "Wecsvc",
    "WSearch", "TrkWks", "PcaSvc", "AeLookupSvc", "WdiServiceHost", "WdiSystemHost", "TabletInputService",
    "hidserv", "SCardSvr", "ScDeviceEnum", "TapiSrv", "Wmi", "ERSvc", "helpsvc", "srservice", "Alerter",
    "Messenger", "ClipSrv", "NetDDE", "NetDDEdsdm",
    // Security.
    "BFE", "MpsSvc", "SharedAccess", "WinDefend", "wscsvc", "SecurityHealthService", "PolicyAgent",
    // Networking and sharing.
    "LanmanServer", "LanmanWorkstation", "Browser", "Dhcp", "Dnscache", "nsi", "NlaSvc", "Nla", "netprofm",
    "lmhosts", "Netman", "iphlpsvc", "Wcmsvc", "WlanSvc", "WZCSVC", "dot3svc", "Eaphost", "RasMan", "RemoteAccess",
    "SstpSvc", "W32Time", "WinRM", "RemoteRegistry", "TermService", "SessionEnv", "UmRdpService", "WebClient",
    "Dfs", "Mup", "FDResPub", "fdPHost", "SSDPSRV", "upnphost", "QWAVE", "RSVP",
    // Devices and scanning.
    "DeviceInstall", "DsmSvc", "DeviceAssociationService", "StiSvc", "WiaRpc",
    // Kernel drivers: file systems and storage, networking, buses and ports.
    "Ntfs", "FastFat", "disk", "volmgr", "volsnap", "partmgr", "mountmgr", "ACPI", "pci", "storahci", "stornvme",
    "Null", "Beep", "Tcpip", "Tcpip6", "NetBT", "AFD", "HTTP", "NDIS", "tdx", "rdbss", "mrxsmb", "mrxsmb20", "srv",
    "srv2", "srvnet", "ksecdd", "CNG", "Wdf01000", "WUDFRd", "umbus", "swenum", "ks", "usbprint", "usbscan",
    "USBSTOR", "usbhub", "USBHUB3", "usbccgp", "usbehci", "usbohci", "usbuhci", "USBXHCI", "HidUsb", "kbdhid",
    "mouhid", "Parport", "ParVdm", "Serial", "Serenum", "i8042prt", "kbdclass", "mouclass", "Dot4", "Dot4Print",
    "dot4usb", "WSDPrintDevice", "WSDScan",
};

// The port monitors Windows installs, and those its own drivers and
// optional parts (the fax service, the Unix printing services) add.
constexpr std::string_view kPortMonitors[] = {
    "Local Port",   "Standard TCP/IP Port",         "USB Monitor", "WSD Port", "LPR Port", "PJL Language Monitor",
    "Microsoft Shared Fax Monitor", "Windows NT Fax Monitor", "Appmon", "IPP Port",
};

constexpr std::string_view kPrintProcessors[] = {"winprint"};

// Drivers Windows ships under names that do not begin with its maker's.
constexpr std::string_view kPrinterDrivers[] = {
    "Generic / Text Only", "Remote Desktop Easy Print", "MS Publisher Color Printer",
    "MS Publisher Imagesetter",
};

// The drivers' shared core: the universal and PostScript drivers with their
// user interfaces and resources, and the XPS writer's parts.
constexpr std::string_view kPrintingFiles[] = {
    "UNIDRV.DLL", "UNIDRVUI.DLL", "UNIRES.DLL", "UNIDRV.HLP", "STDNAMES.GPD", "STDDTYPE.GDL", "STDSCHEM.GDL",
    "STDSCHMX.GDL", "TTFSUB.GPD", "PSCRIPT5.DLL", "PS5UI.DLL", "PSCRIPT.NTF", "PSCRIPT.HLP", "PS_SCHM.GDL",
    "MXDWDRV.DLL", "LOCALSPL.DLL", "SPOOLSV.EXE", "WINSPOOL.DRV", "WINPRINT.DLL", "LOCALMON.DLL",
    "TCPMON.DLL", "USBMON.DLL", "WSDMON.DLL", "PJLMON.DLL", "PRINTUI.DLL", "PRINTCONFIG.DLL",
};

// The keys below HKEY_CLASSES_ROOT that Windows and every program share: the
// registration trees, the shell's object classes, the classes of the files
// Windows itself handles and the URL protocols. The file types that
// extensions name are found on the machine; these are listed for a machine
// whose extension keys do not name them.
constexpr std::string_view kClassKeys[] = {
    "CLSID", "Interface", "TypeLib", "AppID", "Component Categories", "Record", "Licenses", "Installer",
    "Directory", "Drive", "Folder", "AllFilesystemObjects", "SystemFileAssociations", "Unknown",
    "Applications", "DesktopBackground", "DirectoryBackground", "LibraryFolder", "CompressedFolder",
    "Network", "NetServer", "NetShare", "Printers", "AudioCD", "DVD", "DeviceDisplayObject", "MIME",
    "Protocols", "Local Settings", "WOW6432Node", "Extensions", "ActivatableClasses",
    "PackagedCom", "DirectShow", "Media Type", "MediaFoundation",
    "exefile", "dllfile", "sysfile", "comfile", "batfile", "cmdfile", "regfile", "inifile", "inffile",
    "txtfile", "lnkfile", "piffile", "scrfile", "cplfile", "ocxfile", "htmlfile", "htafile", "VBSFile",
    "JSFile", "WSFFile", "Msi.Package", "Msi.Patch", "InternetShortcut", "http", "https", "ftp", "file",
    "mailto", "ms-settings",
};

// The name as the platform would take it: blanks and double quotes around it
// do not make it another name (a script line "\"Spooler\"" still means the
// spooler to a reader that strips them).
std::string_view Bare(std::string_view name) {
  constexpr std::string_view kAround = " \t\"";
  const size_t first = name.find_first_not_of(kAround);
  if (first == std::string_view::npos) return {};
  return name.substr(first, name.find_last_not_of(kAround) - first + 1);
}

template <size_t N>
bool Listed(const std::string_view (&list)[N], std::string_view name) {
  const std::string_view bare = Bare(name);
  return std::any_of(std::begin(list), std::end(list), [&](std::string_view known) { return EqualsNoCase(known, bare); });
}

}  // namespace

bool IsWindowsService(std::string_view name) { return Listed(kServices, name); }

bool IsWindowsPortMonitor(std::string_view name) { return Listed(kPortMonitors, name); }

bool IsWindowsPrintProcessor(std::string_view name) { return Listed(kPrintProcessors, name); }

bool IsWindowsPrinterDriver(std::string_view name) {
  constexpr std::string_view kMakersPrefix = "Microsoft ";
  const std::string_view bare = Bare(name);
  if (bare.size() > kMakersPrefix.size() && EqualsNoCase(bare.substr(0, kMakersPrefix.size()), kMakersPrefix)) {
    return true;
  }
  return Listed(kPrinterDrivers, bare);
}

bool IsWindowsPrintingFile(std::string_view fileName) { return Listed(kPrintingFiles, fileName); }

bool IsWindowsClassKey(std::string_view name) { return Listed(kClassKeys, name); }

}  // namespace prunex
