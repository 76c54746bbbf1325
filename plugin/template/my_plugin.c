/*
 * A Tessil device plug-in to start from. It answers every entry point: it
 * keeps the two images of a 32 KB part in memory and reports no programmer,
 * so Tessil accepts it and shows its images. Fill in the parts marked TODO.
 * What each entry point means and when Tessil calls it: <tessil/plugin.h>.
 */
#define TESSIL_PLUGIN_IMPLEMENTATION
#include <stdio.h>
#include <string.h>
#include <tessil/plugin.h>

enum { WORDS = 16384 }; /* TODO: the program memory of your part, in words */

static uint16_t images[2][WORDS]; /* TESSIL_FILE_IMAGE, TESSIL_CHIP_IMAGE */
static uint8_t ids[2][TESSIL_ID_BYTES];
static uintptr_t owner_window; /* 0: no window, show nothing */

static int good_kind(int32_t kind) {
  return kind == TESSIL_FILE_IMAGE || kind == TESSIL_CHIP_IMAGE;
}

uint8_t tessil_ShowDLL(uintptr_t owner) {
  owner_window = owner;
  memset(images, 0xFF, sizeof images);
  memset(ids, 0xFF, sizeof ids);
  return TESSIL_OK;
}

uint8_t tessil_ParseFile(const char* path) {
  /* TODO: read the HEX file into images[TESSIL_FILE_IMAGE]. */
  fprintf(stderr, "my_plugin: %s: reading HEX files is not written yet\n", path);
  return TESSIL_REFUSED;
}

uint8_t tessil_UnParseFile(const char* path, int32_t kind) {
  /* TODO: write images[kind] as a HEX file. */
  (void)kind;
  fprintf(stderr, "my_plugin: %s: writing HEX files is not written yet\n", path);
  return TESSIL_REFUSED;
}

uint8_t tessil_GetMemorySize(uint32_t* count, int32_t kind) {
  if (!count || !good_kind(kind)) return TESSIL_FAILED;
  *count = WORDS;
  return TESSIL_OK;
}

uint8_t tessil_GetMemoryBuffer(uint16_t* words, int32_t kind) {
  if (!words || !good_kind(kind)) return TESSIL_FAILED;
  memcpy(words, images[kind], sizeof images[kind]);
  return TESSIL_OK;
}

uint8_t tessil_SetMemoryBuffer(const uint16_t* words, int32_t kind) {
  if (!words || !good_kind(kind)) return TESSIL_FAILED;
  memcpy(images[kind], words, sizeof images[kind]);
  return TESSIL_OK;
}

uint8_t tessil_GetIDValue(uint8_t* value, uint8_t index, int32_t kind) {
  if (!value || !good_kind(kind) || index >= TESSIL_ID_BYTES) return TESSIL_FAILED;
  *value = ids[kind][index];
  return TESSIL_OK;
}

uint8_t tessil_SetIDValue(uint8_t index, uint8_t value, int32_t kind) {
  if (!good_kind(kind) || index >= TESSIL_ID_BYTES) return TESSIL_FAILED;
  ids[kind][index] = value;
  return TESSIL_OK;
}

uint8_t tessil_ComputeGeneralChecksum(uint16_t* checksum, int32_t kind) {
  /* TODO: the checksum your part's tools show (configuration bytes included). */
  if (!checksum || !good_kind(kind)) return TESSIL_FAILED;
  uint16_t sum = 0;
  for (int i = 0; i < WORDS; ++i) sum += (images[kind][i] & 0xFF) + (images[kind][i] >> 8);
  *checksum = sum;
  return TESSIL_OK;
}

/* TODO: the programmer. Until then there is none, so Tessil offers no device
   command and these are never reached from its buttons. */
uint8_t tessil_IsHWPresent(void) {
  return TESSIL_HW_ABSENT;
}
uint8_t tessil_ReadRevDev(uint8_t area[TESSIL_REVDEV_SIZE]) {
  (void)area;
  return TESSIL_FAILED;
}
uint8_t tessil_InitHardware(void) {
  return TESSIL_OK;
}
uint8_t tessil_PowerOn(void) {
  return TESSIL_FAILED;
}
uint8_t tessil_PowerOff(void) {
  return TESSIL_OK;
}
uint8_t tessil_ReadMem(void) {
  return TESSIL_ABORTED;
}
uint8_t tessil_ReadConfig(void) {
  return TESSIL_FAILED;
}
uint8_t tessil_ReadID(void) {
  return TESSIL_FAILED;
}
uint8_t tessil_ProgramMem(int32_t kind) {
  (void)kind;
  return TESSIL_VERIFY_FAILED;
}
uint8_t tessil_ProgramConfig(int32_t kind) {
  (void)kind;
  return TESSIL_FAILED;
}
uint8_t tessil_ProgramID(int32_t kind) {
  (void)kind;
  return TESSIL_FAILED;
}
uint8_t tessil_DoBulkErase(uintptr_t owner) {
  (void)owner;
  return TESSIL_FAILED;
}
uint8_t tessil_RunTarget(void) {
  return TESSIL_FAILED;
}

/* TODO: dialogs, parented to `owner` (an X11 window id); show none for 0. */
uint8_t tessil_ShowSettings(uintptr_t owner) {
  (void)owner;
  return TESSIL_OK;
}
uint8_t tessil_ShowConfig(uintptr_t owner, int32_t kind) {
  (void)owner;
  (void)kind;
  return TESSIL_OK;
}
