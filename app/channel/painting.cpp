/*
 * Sets WebKit's CPU painting switch at start-up, but only when the environment leaves it unset and
 * /dev/dri holds no render node this process can read and write.
 */
#include "painting.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace quorvane::app {

bool paints_with_cpu(const char* setting, bool gpu) { return setting == nullptr && !gpu; }

bool has_gpu_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  // A missing or unreadable folder ends the scan, and then counts as no GPU.
  for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("renderD") && access(it->path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

void paint_with_cpu_without_gpu() {
  if (paints_with_cpu(std::getenv(kCpuPaintingVariable), has_gpu_render_node("/dev/dri"))) {
    setenv(kCpuPaintingVariable, "1", 0);
  }
}

}  // namespace quorvane::app
