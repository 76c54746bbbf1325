// The settings file store reading a large file: a fresh store's first lookup reads and parses
// the whole file. The file holds half of its values in one key and the other half spread over
// keys of ten values each, so that a parse that is slow in the values of a key or in the number
// of keys shows. The argument is the file's size in MB.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "settings/file_store.h"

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

}  // namespace
}  // namespace tessil

BENCHMARK_MAIN();
