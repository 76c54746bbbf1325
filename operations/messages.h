// Every text the window shows: the commands' messages and status texts, and the form's
// captions, hints and first texts.
#pragma once

namespace tessil::text {

// --- The commands -----------------------------------------------------------

inline constexpr char kDllCaption[] = "DLL message ...";
inline constexpr char kHexCaption[] = "Hex file error";

inline constexpr char kInterfaceError[] =
    "             DLL interface error !\n Download a newer version of the DLL.";
inline constexpr char kNoPlugin[] =
    "No device plug-in is loaded !\n Right-click the socket and choose \"Select Plug-in\".";

inline constexpr char kFileRefused[] = "File corrupted or not dedicated to this chip !";
inline constexpr char kSaveFailed[] = "Not able to creat or save the file !";
inline constexpr char kPathTooLong[] =
    "The path is longer than 255 characters !\n Choose a file with a shorter path.";

inline constexpr char kBlank[] = "Device is blanked !";
inline constexpr char kLocked[] = "    Device is locked  !   ";
inline constexpr char kVerifyFailed[] = "Verification failed !\n Check hardware please.";
inline constexpr char kProgrammed[] = "Device successfully programmed !";

inline constexpr char kReading[] = "CHIP ACCESS :   READING ";
inline constexpr char kAborted[] = "CHIP ACCESS :   ABORTED ";
inline constexpr char kReadComplete[] = "CHIP ACCESS :   READ COMPLETE ";
inline constexpr char kWriting[] = "CHIP ACCESS :   WRITING ";
inline constexpr char kVerifying[] = "CHIP ACCESS :   VERIFYING ";
inline constexpr char kWriteFailed[] = "CHIP ACCESS :   WRITE FAILED ";
inline constexpr char kWriteComplete[] = "CHIP ACCESS :   WRITE COMPLETE ";

inline constexpr char kOpening[] = "OPENING : ";
inline constexpr char kSaving[] = "SAVING  : ";

inline constexpr char kPluginPrefix[] = "DLL : ";
inline constexpr char kHwDetected[] = "HW detected";
inline constexpr char kHwNotDetected[] = "HW not detected";

inline constexpr char kHexFilter[] = "*.hex|*.hex";
inline constexpr char kPluginFilter[] = "*.so|*.so";
inline constexpr char kLoadTitle[] = "Select an HEX file";
inline constexpr char kSaveTitle[] = "Save the selected buffer as HEX file";
inline constexpr char kSaveExtension[] = "HEX";
// A dialog given an empty title shows the toolkit's own.
inline constexpr char kOpenTitle[] = "Open";
inline constexpr char kSaveAsTitle[] = "Save As";

// --- The form ---------------------------------------------------------------

inline constexpr char kFileBox[] = "FILE";
inline constexpr char kPicBox[] = "PIC";
inline constexpr char kDisplayBox[] = "Current Display";

// The captions keep their spaces; "&" gives the Alt+letter key.
inline constexpr char kLoadButton[] = "   &Load    ";
inline constexpr char kSaveButton[] = "   &Save    ";
inline constexpr char kReadButton[] = "  &Read   ";
inline constexpr char kProgramButton[] = "&Program";
inline constexpr char kExitButton[] = "   &Exit    ";
inline constexpr char kLoadHint[] = "Open an HEX file";
inline constexpr char kSaveHint[] = "Save the display into HEX file";
inline constexpr char kReadHint[] = "Load data from PIC";
inline constexpr char kProgramHint[] = "Transfert data to PIC";
inline constexpr char kExitHint[] = "Quit";

inline constexpr char kFromFile[] = "From file...";
inline constexpr char kFromChip[] = "From PIC...";

inline constexpr char kChecksumLabel[] = "Checksum:";
inline constexpr char kNoChecksum[] = "0x0000";
inline constexpr char kNoId[] = "0000000000000000";

inline constexpr char kSocketHint[] = "Right click !";

inline constexpr char kUnknownPic[] = "Unknow PIC";
inline constexpr char kUnknownHardware[] = "Unknow hardware";

inline constexpr char kSettingsItem[] = "HW Settings";
inline constexpr char kConfigItem[] = "Configuration bits";
inline constexpr char kSelectPluginItem[] = "Select Plug-in";
inline constexpr char kEraseItem[] = "Bulk erase";
inline constexpr char kAutodetectItem[] = "Autodetect PIC";
inline constexpr char kAutorunItem[] = "Autorun PIC";
inline constexpr char kAboutItem[] = "About";

// The error display's text for an error that names nothing.
inline constexpr char kUnknownError[] = "Unknown error";

// The splash's lines beside the title and release (common/version.h).
inline constexpr char kSplashLine3[] = "Flash programming for PIC18";
inline constexpr char kSplashLine4[] = "through any hardware plug-in";

}  // namespace tessil::text
