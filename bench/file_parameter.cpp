// Reading the column of a file parameter: time and peak heap of the first value, which reads and
// parses the whole file, for 16 MiB files of three shapes: a plain three-column table, lines of
// commas (many empty fields, one kept per line) and one-character lines (every line a kept
// value). The peak is reported as a multiple of the file's size; memory should follow the kept
// column, not the number of fields in the file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "drafting/params.hpp"
#include "common/heap_peak.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;

constexpr std::size_t kFileBytes = 16 * 1024 * 1024;

// range(0): 0 a table, 1 lines of commas, 2 one-character lines.
fs::path bench_file(int shape) {
  // The files live as long as the program, in a folder of their own.
  struct Folder {
    fs::path path;
    Folder() {
      char pattern[] = "/tmp/quorvane-bench-XXXXXX";
      if (::mkdtemp(pattern) == nullptr) std::abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  const fs::path path = folder.path / ("shape" + std::to_string(shape) + ".csv");
  if (fs::exists(path)) return path;
  std::string text = shape == 0 ? "id,value,note\n" : "value\n";
  for (std::size_t row = 0; text.size() < kFileBytes; ++row) {
    switch (shape) {
      case 0:
        text += std::to_string(row) + "," + std::to_string(row * 37 % 100000) + ".25,\"note " +
                std::to_string(row) + "\"\n";
        break;
      case 1:
        text += std::string(63, ',') + "\n";
        break;
      default:
        text += "a\n";
        break;
    }
  }
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void BM_ReadFileColumn(benchmark::State& state) {
  const fs::path path = bench_file(static_cast<int>(state.range(0)));
  const workspace::Parameter parameter{
      "F", workspace::FileParameter{path.string(), "value", workspace::OnEnd::Repeat}};
  const auto read_once = [&] {
    drafting::ParameterSet set;
    auto value = drafting::parameter_value(set, parameter, 0);
    if (!value) std::abort();
    benchmark::DoNotOptimize(value);
  };
  for (auto _ : state) read_once();
  const auto bytes = static_cast<double>(fs::file_size(path));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  const auto peak = static_cast<double>(quorvane::bench::peak_heap_bytes(read_once));
  state.counters["peak_heap_MiB"] = peak / (1024.0 * 1024.0);
  state.counters["peak_heap_x_file"] = peak / bytes;
}
BENCHMARK(BM_ReadFileColumn)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("shape")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
