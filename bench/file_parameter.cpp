// Reading the column of a file parameter: time and peak heap of the first value, which reads and
// parses the whole file, for 16 MiB files of three shapes: a plain three-column table, lines of
// commas (many empty fields, one kept per line) and one-character lines (every line a kept
// value). The peak is reported as a multiple of the file's size; memory should follow the kept
// column, not the number of fields in the file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "drafting/params.hpp"

// ---- Heap accounting (as in bench/validate.cpp) -------------------------------------------------

namespace {
std::atomic<bool> g_tracking{false};
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void note_allocation(void* p) {
  if (!g_tracking.load(std::memory_order_relaxed) || p == nullptr) return;
  const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
  const auto live = g_live.fetch_add(size) + size;
  std::int64_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void note_release(void* p) {
  if (!g_tracking.load(std::memory_order_relaxed) || p == nullptr) return;
  g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}
}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  note_allocation(p);
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  note_release(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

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
  g_live = 0;
  g_peak = 0;
  g_tracking = true;
  read_once();
  g_tracking = false;
  state.counters["peak_heap_MiB"] = static_cast<double>(g_peak.load()) / (1024.0 * 1024.0);
  state.counters["peak_heap_x_file"] = static_cast<double>(g_peak.load()) / bytes;
}
BENCHMARK(BM_ReadFileColumn)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("shape")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
