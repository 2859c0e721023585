// quorvane-engine: runs engine and host commands from standard input, one JSON request per line,
// and writes one JSON answer per line, flushed at once so that a caller can talk to it
// request by request. Host commands need QUORVANE_DATA_DIR.
#include <iostream>
#include <string>

#include "folders.hpp"
#include "engine_driver.hpp"

int main() {
  std::ios::sync_with_stdio(false);
  const auto folders = quorvane::app::resolve_driver_folders(quorvane::app::folder_inputs_from_process());
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::cout << quorvane::app::answer_driver_line(line, folders) << '\n' << std::flush;
  }
  return 0;
}
