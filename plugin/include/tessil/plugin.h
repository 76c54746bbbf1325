/*
 * Tessil device plug-in interface.
 *
 * A device plug-in is a shared library that exports exactly the 24 entry
 * points below under their exact names (`_ShowDLL`, `_ParseFile`, ...).
 * Tessil loads it with dlopen(), looks every name up and refuses the library
 * when any one of them is missing. There is no version handshake.
 *
 * Every entry point returns an 8-bit result code. Tessil tests only the codes
 * named below, and only on the entry points that give them meaning; every other
 * value counts as success (for `_ReadRevDev`: as "no device").
 *
 * Call order: `_ShowDLL` is the first call, `_InitHardware` the second. Device
 * access is bracketed by `_InitHardware`, `_PowerOn`, the calls, `_PowerOff`.
 * `_IsHWPresent` follows a bare `_InitHardware`; `_RunTarget` runs outside any
 * bracket. When Tessil closes, `_InitHardware` is the last call before unload.
 *
 * Unloading: a call may run an event loop of its own (a window, a progress
 * window). Tessil then carries out a close of its window only after the
 * handler that made the call has returned. A plug-in replaced while one of its
 * calls runs, or while an exception it threw is being handled, is called no
 * more but stays mapped for the rest of the process, and so does the one
 * unloaded when Tessil closes: objects it made may outlive it. A plug-in
 * replaced at any other time is unloaded at once and must leave nothing of its
 * own behind (destroy its objects in a library destructor).
 *
 * Images: the plug-in holds two images of program memory, selected by `kind`
 * (0 = the file image, 1 = the chip image). Word i holds the device bytes at
 * addresses 2i (low 8 bits) and 2i+1 (high 8 bits). `_GetMemoryBuffer` writes
 * and `_SetMemoryBuffer` reads exactly the number of words that
 * `_GetMemorySize` reports for the same kind. An image holds at most
 * TESSIL_MAX_IMAGE_WORDS words (2 MiB, the PIC18's 21-bit program space);
 * Tessil refuses a larger count when it takes an image.
 *
 * Every word array Tessil hands to `_GetMemoryBuffer` and `_SetMemoryBuffer`
 * lies at the start of a region with room for 2^32 - 1 words, so no count a
 * plug-in can report makes it run past the array: not a count that changed
 * since the array was taken, nor two kinds of different sizes. Tessil keeps
 * only the words that fit its own array. Past the words Tessil hands over,
 * `_SetMemoryBuffer` reads 0xFFFF up to TESSIL_MAX_IMAGE_WORDS and 0 beyond.
 *
 * Threads and windows: Tessil makes every call from its GUI thread, one at a
 * time, and waits for it; its window does not respond meanwhile. A call that
 * takes long (reading, programming, erasing) should show a progress window of
 * its own and let events run, so the window stays alive and the user can
 * cancel. `owner` is the X11 window id of Tessil's main window, the parent for
 * any window the plug-in shows; 0 means there is no window, and a plug-in then
 * shows nothing (a message goes to stderr instead).
 *
 * Writing a plug-in: define TESSIL_PLUGIN_IMPLEMENTATION before including this
 * header, then define the functions `tessil_ShowDLL`, `tessil_ParseFile`, ...
 * The declarations below give each one its exported name (`_ShowDLL`, ...) and
 * default visibility, so the library can be built with -fvisibility=hidden and
 * export these 24 symbols and nothing else.
 */
#ifndef TESSIL_PLUGIN_H
#define TESSIL_PLUGIN_H

/* A C header for plug-in authors, laid out by hand in C style; the C++ formatter keeps off. */
/* clang-format off */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The interface's version, raised whenever an entry point's meaning changes.
 * Tessil makes no handshake; a plug-in may test it when it is compiled.
 */
#define TESSIL_PLUGIN_VERSION 1

/* Result codes. */
enum {
  TESSIL_OK = 0,              /* success */
  TESSIL_REFUSED = 1,         /* _ParseFile, _UnParseFile: the file was refused or not written */
  TESSIL_FAILED = 2,          /* any other failure (Tessil reads it as success where it tests no code) */
  TESSIL_BLANK = 3,           /* _ReadMem: the device is erased (the read goes on) */
  TESSIL_VERIFY_FAILED = 5,   /* _ProgramMem: the device differs from the image */
  TESSIL_LOCKED = 6,          /* _ReadConfig: the device is code-protected */
  TESSIL_DEVICE_FOUND = 7,    /* _ReadRevDev: a device answers */
  TESSIL_HW_ABSENT = 8,       /* _IsHWPresent: no programmer hardware */
  TESSIL_ABORTED = 10         /* _ReadMem, _ProgramMem: the user cancelled */
};

enum { TESSIL_FILE_IMAGE = 0, TESSIL_CHIP_IMAGE = 1 };
/*
 * `_ReadRevDev` owns the first TESSIL_REVDEV_SIZE bytes of its area. Tessil
 * hands over an area of TESSIL_REVDEV_ROOM bytes, so a plug-in that writes a
 * longer device name there harms nothing; Tessil never reads the area.
 */
enum { TESSIL_REVDEV_SIZE = 12, TESSIL_REVDEV_ROOM = 256, TESSIL_ID_BYTES = 8 };
#define TESSIL_MAX_IMAGE_WORDS 1048576u

/*
 * The 24 entry points in the order Tessil looks them up:
 * X(name, parameter list, argument names).
 */
#define TESSIL_PLUGIN_ENTRIES(X)                                                 \
  X(ShowDLL, (uintptr_t owner), (owner))                                         \
  X(ParseFile, (const char *path), (path))                                       \
  X(GetMemorySize, (uint32_t *count, int32_t kind), (count, kind))               \
  X(GetMemoryBuffer, (uint16_t *words, int32_t kind), (words, kind))             \
  X(SetMemoryBuffer, (const uint16_t *words, int32_t kind), (words, kind))       \
  X(UnParseFile, (const char *path, int32_t kind), (path, kind))                 \
  X(ProgramMem, (int32_t kind), (kind))                                          \
  X(ProgramConfig, (int32_t kind), (kind))                                       \
  X(ProgramID, (int32_t kind), (kind))                                           \
  X(ReadMem, (void), ())                                                         \
  X(ReadConfig, (void), ())                                                      \
  X(ReadID, (void), ())                                                          \
  X(ReadRevDev, (uint8_t area[TESSIL_REVDEV_SIZE]), (area))                      \
  X(GetIDValue, (uint8_t *value, uint8_t index, int32_t kind), (value, index, kind)) \
  X(SetIDValue, (uint8_t index, uint8_t value, int32_t kind), (index, value, kind))  \
  X(ComputeGeneralChecksum, (uint16_t *checksum, int32_t kind), (checksum, kind))    \
  X(IsHWPresent, (void), ())                                                     \
  X(InitHardware, (void), ())                                                    \
  X(PowerOn, (void), ())                                                         \
  X(PowerOff, (void), ())                                                        \
  X(ShowSettings, (uintptr_t owner), (owner))                                    \
  X(ShowConfig, (uintptr_t owner, int32_t kind), (owner, kind))                  \
  X(DoBulkErase, (uintptr_t owner), (owner))                                     \
  X(RunTarget, (void), ())

/* The number of entry points, counted from the list above. */
#define TESSIL_COUNT_ENTRY(name, params, args) +1
enum { TESSIL_ENTRY_COUNT = 0 TESSIL_PLUGIN_ENTRIES(TESSIL_COUNT_ENTRY) };
#undef TESSIL_COUNT_ENTRY

/*
 * Each entry point: its arguments, its results and when Tessil calls it.
 * Results not named are ignored (Tessil logs nothing and goes on). A `kind`
 * other than TESSIL_FILE_IMAGE or TESSIL_CHIP_IMAGE is never passed.
 */

/*
 * _ShowDLL(owner): the first call after the library loaded and all entry
 * points resolved, at Select Plug-in and at start; `owner` as above, also
 * for later messages. Result ignored.
 */

/*
 * _ParseFile(path): Load. `path` is the file the user chose, zero-terminated,
 * in the file system's own encoding (pass it to fopen() as it is), at most
 * 255 bytes (Tessil refuses longer paths before calling); Tessil owns it, and
 * it is valid only during the call. The file image becomes the file's
 * contents. TESSIL_REFUSED: the file is not taken; the plug-in should tell
 * why (file, line, what is wrong) before it returns, since Tessil then only
 * says "File corrupted or not dedicated to this chip !". Whether the previous
 * file image stays is the plug-in's choice.
 */

/*
 * _UnParseFile(path, kind): Save, right after _SetMemoryBuffer for the same
 * kind. `path` as for _ParseFile; the file may exist and is replaced.
 * Writes the image of `kind` as a HEX file. TESSIL_REFUSED: not written.
 */

/*
 * _GetMemorySize(count, kind): *count := the image's size in 16-bit words.
 * Called before every copy out of the plug-in and at every grid refresh.
 * At most TESSIL_MAX_IMAGE_WORDS.
 */

/*
 * _GetMemoryBuffer(words, kind): copies the image of `kind` into `words`,
 * which has room for the count _GetMemorySize gave. After Load (kind 0), after
 * a device read (kind 1) and, after programming, for the file image (kind 0)
 * that becomes Tessil's chip image.
 */

/*
 * _SetMemoryBuffer(words, kind): the image of `kind` := `words` (as many as
 * _GetMemorySize gives). It overwrites the plug-in's image right before Save
 * (with the shown image and its kind) and in the Read that follows
 * programming (the programmed file image becomes the chip image, kind 1).
 */

/*
 * _ComputeGeneralChecksum(checksum, kind): *checksum := the image's 16-bit
 * checksum, as shown beside the grid. After Load, Read, a switch of the
 * shown image, an ID edit and the configuration-bits dialog.
 */

/*
 * _GetIDValue(value, index, kind): *value := ID byte `index`, 0 to
 * TESSIL_ID_BYTES - 1, asked in that order after Load, Read and a switch of
 * the shown image.
 * _SetIDValue(index, value, kind): sets one ID byte, when the user has edited
 * the ID field of the shown image; each pair of digits is one call.
 */

/*
 * _ReadMem(): reads the device's memory into the chip image, inside a power
 * bracket. TESSIL_BLANK: the device is erased (Tessil says so and goes on);
 * TESSIL_ABORTED: cancelled, Tessil changes nothing and makes no further
 * call, not even _PowerOff. Then _ReadConfig and _ReadID, in a bracket of
 * their own.
 * _ReadConfig(): reads the configuration into the chip image; TESSIL_LOCKED:
 * the device is code-protected (Tessil says so and goes on).
 * _ReadID(): reads the ID locations into the chip image. Result ignored.
 */

/*
 * _ProgramMem(kind): Program. Writes the image of `kind` to the device and
 * verifies it, in a power bracket. TESSIL_VERIFY_FAILED: the device differs;
 * TESSIL_ABORTED: cancelled. _ProgramConfig(kind) and _ProgramID(kind)
 * follow, each in a bracket of its own, whatever _ProgramMem gave; their
 * results are ignored.
 */

/*
 * _DoBulkErase(owner): Bulk erase, in a power bracket; a full read follows.
 * Result ignored.
 */

/*
 * _RunTarget(): after a successful Program with Autorun on, outside any
 * bracket: release the device so that it runs. Result ignored.
 */

/*
 * _IsHWPresent(): TESSIL_HW_ABSENT: no programmer. _ReadRevDev(area):
 * TESSIL_DEVICE_FOUND: a device answers; the area is the plug-in's to fill
 * and Tessil never reads it. Both run every 500 ms while Autodetect is on
 * (_InitHardware, _IsHWPresent, _InitHardware, _PowerOn, _ReadRevDev,
 * _PowerOff), so they and the power calls must be cheap and show nothing.
 */

/*
 * _InitHardware(): puts the programmer in its idle, safe state (supplies
 * off). Starts every power bracket and every poll, follows _ShowDLL, and is
 * the last call before the library is unloaded. _PowerOn(), _PowerOff():
 * device supplies on and off. Results ignored.
 */

/*
 * _ShowSettings(owner): the modal hardware-settings dialog. _ShowConfig(owner,
 * kind): the modal configuration-bits dialog for the image of `kind`; any
 * change must be in that image when the call returns (the checksum is asked
 * next). No power bracket. Results ignored.
 */

/* One function-pointer type per entry point: tessil_ShowDLL_fn, ... */
#define TESSIL_DECLARE_FN_TYPE(name, params, args) typedef uint8_t(*tessil_##name##_fn) params;
TESSIL_PLUGIN_ENTRIES(TESSIL_DECLARE_FN_TYPE)
#undef TESSIL_DECLARE_FN_TYPE

/* The exported names, in lookup order. */
#define TESSIL_ENTRY_NAME(name, params, args) "_" #name,
#define TESSIL_ENTRY_NAMES {TESSIL_PLUGIN_ENTRIES(TESSIL_ENTRY_NAME)}

/*
 * TESSIL_EXPORT_AS(symbol): placed after a function declaration, exports the
 * function under the exact symbol name given, with default visibility.
 */
#if defined(__GNUC__) || defined(__clang__)
#define TESSIL_VISIBLE __attribute__((visibility("default")))
#define TESSIL_EXPORT_AS(symbol) __asm__(symbol)
#else
#error "Tessil plug-ins need a compiler that supports asm labels (GCC or Clang)"
#endif

#ifdef TESSIL_PLUGIN_IMPLEMENTATION
#define TESSIL_DECLARE_ENTRY(name, params, args) \
  TESSIL_VISIBLE uint8_t tessil_##name params TESSIL_EXPORT_AS("_" #name);
TESSIL_PLUGIN_ENTRIES(TESSIL_DECLARE_ENTRY)
#undef TESSIL_DECLARE_ENTRY
#endif

#ifdef __cplusplus
}
#endif

/* clang-format on */

#endif /* TESSIL_PLUGIN_H */
