#include "settings/settings.h"

#include <cstdint>

#include "settings/key_tree.h"

namespace tessil {

Settings::Settings(std::unique_ptr<Store> store) : store_(std::move(store)) {
  if (!store_) throw SettingsError("The settings have no store to work on");
}

Settings::~Settings() {
  current_.reset();
}

bool Settings::OpenKey(std::string_view path) {
  if (!store_->KeyExists(path)) return false;
  current_ = std::string(path);
  return true;
}

void Settings::CreateKey(std::string_view path) {
  store_->CreateKey(path);
}

std::string Settings::ReadString(std::string_view name) {
  // With no key open there is no value to find, which reads like a missing one.
  if (!current_) return {};
  const std::optional<StoreValue> value = store_->Read(*current_, name);
  if (!value) return {};
  if (const auto* text = std::get_if<std::string>(&*value)) return *text;
  throw SettingsError(store_->Where() + ": the value " + Shown(name) + " under " + *current_ +
                      " is an integer, not text");
}

void Settings::WriteString(std::string_view name, std::string_view text) {
  if (!current_)
    throw SettingsError(store_->Where() + ": cannot write the value " + Shown(name) +
                        ": no key is open");
  store_->Write(*current_, name, std::string(text));
}

void Settings::WriteInteger(std::string_view name, std::int32_t value) {
  if (!current_)
    throw SettingsError(store_->Where() + ": cannot write the value " + Shown(name) +
                        ": no key is open");
  store_->Write(*current_, name, static_cast<std::uint32_t>(value));
}

void CheckReleaseAndSeed(Settings& settings) {
  if (settings.OpenKey(keys::kTop) && settings.ReadString(values::kRelease) == kReleaseMarker) {
    settings.OpenKey(keys::kTop);
    return;
  }
  // Another release, or none, was here: every key is made and every value reset, so that
  // nothing left by that release (last files, last plug-in, plug-in wiring) survives. The marker
  // is written first, so the store takes all of it or none: a start cut short must not leave a
  // marker that the next start trusts over values that were never written.
  settings.store().Atomically([&] {
    for (const char* key : {keys::kTop, keys::kMainWindow, keys::kDll, keys::kDllSettings})
      settings.CreateKey(key);
    settings.OpenKey(keys::kTop);
    settings.WriteString(values::kRelease, kReleaseMarker);
    settings.WriteString(values::kAuthor, "Kerwen");
    settings.OpenKey(keys::kMainWindow);
    settings.WriteString(values::kOpen, "");
    settings.WriteString(values::kSave, "");
    settings.OpenKey(keys::kDll);
    settings.WriteString(values::kFilename, "");
    settings.WriteString(values::kAutorun, values::kNo);
    settings.OpenKey(keys::kDllSettings);
    for (const PluginValueDefault& v : kPluginValueDefaults) settings.WriteInteger(v.name, v.value);
  });
}

}  // namespace tessil
