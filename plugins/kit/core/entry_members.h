// A plug-in's class declares the 24 entry points as its members with TESSIL_KIT_ENTRY_MEMBERS:
// the names and signatures of tessil/plugin.h, so that its exported functions forward to them
// one to one and a change of the interface reaches every plug-in.
#pragma once

#include <tessil/plugin.h>

#define TESSIL_KIT_DECLARE_ENTRY(name, params, args) uint8_t name params;
#define TESSIL_KIT_ENTRY_MEMBERS TESSIL_PLUGIN_ENTRIES(TESSIL_KIT_DECLARE_ENTRY)
