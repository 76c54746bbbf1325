// The settings file store reading a large file: a fresh store's first lookup reads and parses
// the whole file. The file holds half of its values in one key and the other half spread over
// keys of ten values each, so that a parse that is slow in the values of a key or in the number
// of keys shows. The argument is the file's size in MB.
//
// And what a start asks of the store (the release check, then the plug-in's file name) over the
// seeded store, against the same over the seeded store with 10,000 extra values in one key.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "settings/file_store.h"
#include "settings/settings.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;

std::string LargeStore(std::size_t bytes) {
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessil\\Big]\n";
  std::size_t n = 0;
  while (text.size() < bytes / 2)
    text += "\"value" + std::to_string(n++) + "\"=\"C:\\\\Some\\\\Path\\\\file.hex\"\n";
  for (std::size_t key = 0; text.size() < bytes; ++key) {
    text += "\n[HKEY_CURRENT_USER\\Software\\Tessil\\Many\\Key" + std::to_string(key) + "]\n";
    for (int v = 0; v < 10; ++v)
      text += "\"n" + std::to_string(v) + "\"=dword:" + std::string(7, '0') + char('0' + v) + "\n";
  }
  return text;
}

void BM_LoadStore(benchmark::State& state) {
  std::string folder = (fs::temp_directory_path() / "tessil-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const fs::path file = fs::path(folder) / "registry.reg";
  std::ofstream(file, std::ios::binary) << LargeStore(std::size_t(state.range(0)) << 20);
  for (auto _ : state) {
    std::optional<FileStore> store(file);
    benchmark::DoNotOptimize(store->Read("\\Software\\Tessil\\Big", "value1"));
    // Freeing the content is no part of reading it.
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(fs::file_size(file)));
  fs::remove_all(folder);
}
BENCHMARK(BM_LoadStore)->Arg(1)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond);

// What a start asks of the store.
void Start(const fs::path& file) {
  Settings settings(std::make_unique<FileStore>(file));
  CheckReleaseAndSeed(settings);
  settings.OpenKey(keys::kDll);
  benchmark::DoNotOptimize(settings.ReadString("filename"));
}

// The two stores, made once: seeded by a first start, and a copy with the extra values.
struct StartStores {
  StartStores() {
    std::string name = (fs::temp_directory_path() / "tessil-bench-XXXXXX").string();
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    folder = name;
    files = {folder / "seeded.reg", folder / "extra.reg"};
    Start(files[0]);
    std::ifstream in(files[0], std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Tessil\\DLL]\n";
    std::string extra;
    for (int i = 0; i < 10000; ++i)
      extra += "\"extra" + std::to_string(i) + "\"=\"value number " + std::to_string(i) + "\"\n";
    text.insert(text.find(key) + key.size(), extra);
    std::ofstream(files[1], std::ios::binary) << text;
    // Files this fresh are checked by content on every lookup until their time stamps settle;
    // a start meets files written long before.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  }
  ~StartStores() { fs::remove_all(folder); }

  fs::path folder;
  std::array<fs::path, 2> files;
};

void BM_Start(benchmark::State& state) {
  static const StartStores stores;
  const fs::path& file = stores.files[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) Start(file);
}
BENCHMARK(BM_Start)->ArgName("extra")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessil

BENCHMARK_MAIN();
