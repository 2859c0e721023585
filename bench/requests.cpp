// Writes the boundary benchmarks' request lines to files, one request per file, so that they can
// be sent to a separately started quorvane-engine (bench/driver-figures.py) and the driver be
// measured as a caller pays it: a new process, its first request and the warm ones after it.
//   bench_requests FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/requests.hpp"

namespace {

bool write_line(const std::filesystem::path& path, const std::string& line) {
  std::ofstream out(path, std::ios::binary);
  out << line << '\n';
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_requests FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const bool spaced : {false, true}) {
    const std::string suffix = spaced ? "-spaced.json" : ".json";
    if (!write_line(folder / ("validate" + suffix), quorvane::bench::validate_request(spaced)) ||
        !write_line(folder / ("render-entry-10000" + suffix),
                    quorvane::bench::render_entry_request(10000, spaced))) {
      std::fprintf(stderr, "could not write to %s\n", argv[1]);
      return 1;
    }
  }
  return 0;
}
