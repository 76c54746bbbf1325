#include "plugin/plugin_host.h"

#include <exception>
#include <utility>
#include <vector>

#include "common/nesting.h"
#include "plugin/dynamic_library.h"

namespace tessil {

namespace {

// Binds every slot in lookup order and returns the names that were missing.
std::vector<std::string> Bind(EntryTable& table, Library* library) {
  std::vector<std::string> missing;
  auto lookUp = [&](const char* name) -> void* {
    void* symbol = library ? library->Symbol(name) : nullptr;
    if (symbol == nullptr) missing.emplace_back(name);
    return symbol;
  };
  // _ShowDLL is stored untested; any later miss clears it, and it is the
  // accepted flag, so one missing name refuses the whole plug-in.
#define TESSIL_BIND_SLOT(name, params, args)                            \
  table.name = reinterpret_cast<tessil_##name##_fn>(lookUp("_" #name)); \
  if (table.name == nullptr) table.ShowDLL = nullptr;
  TESSIL_PLUGIN_ENTRIES(TESSIL_BIND_SLOT)
#undef TESSIL_BIND_SLOT
  return missing;
}

}  // namespace

void BindPluginEntries(EntryTable& table, Library* library) {
  Bind(table, library);
}

PluginHost::PluginHost(LibraryOpener opener) : opener_(std::move(opener)) {}

PluginHost::~PluginHost() {
  Unload();
}

bool PluginHost::Load(const std::string& path) {
  Unload();
  lastError_.clear();
  library_ = opener_ ? opener_(path) : DynamicLibrary::Open(path, &lastError_);
  if (!library_) {
    // The loader's own message usually begins with the path; the caller names it.
    if (lastError_.starts_with(path + ": ")) lastError_.erase(0, path.size() + 2);
    if (lastError_.empty()) lastError_ = "cannot be loaded";
    return false;
  }
  std::vector<std::string> missing = Bind(entries_, library_.get());
  if (Accepted()) return true;
  lastError_ = "missing entry points:";
  for (const std::string& name : missing) lastError_ += " " + name;
  Unload();
  return false;
}

void PluginHost::Unload() {
  entries_ = EntryTable{};
  // A library some of whose code may still run stays mapped for the rest of
  // the process: a call into it is under way (a handler run from the message
  // loop of one of its calls replaced it), an exception of its own is in
  // flight or being handled (its type, message and destructor live in it), or
  // the program is closing and objects its plug-in made may outlive the host.
  const bool mayStillRun = callsInProgress_ > 0 || std::uncaught_exceptions() > 0 ||
                           std::current_exception() != nullptr || keepMapped_;
  if (library_ && mayStillRun) {
    static auto* const kept = new std::vector<std::unique_ptr<Library>>;  // never closed
    kept->push_back(std::move(library_));
  }
  library_.reset();
}

#define TESSIL_HOST_CALL(name, params, args) \
  std::uint8_t PluginHost::name params {     \
    if (!Accepted()) return 0;               \
    NestingLevel call(callsInProgress_);     \
    return entries_.name args;               \
  }
TESSIL_PLUGIN_ENTRIES(TESSIL_HOST_CALL)
#undef TESSIL_HOST_CALL

}  // namespace tessil
