// `quorvane`, the program the user starts: it starts the window's program, quorvane-window
// beside it, in its own place (same process, same arguments), with the allocator's huge pages
// asked for (heap_pages). The allocator reads that choice only as a program starts, and the
// window's program loads GTK and WebKit, so asking here spares the window a second start of its
// own; the window puts the environment back as it was for the programs it starts.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "heap_pages.hpp"

namespace {

constexpr int kStartupFailureCode = 101;
constexpr const char* kWindowProgram = "quorvane-window";

// The window's program: beside this one, wherever this one was started from.
std::string window_program() {
  std::string self(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) return {};
  self.resize(static_cast<std::size_t>(length));
  return self.substr(0, self.rfind('/') + 1) + kWindowProgram;
}

}  // namespace

int main(int, char** argv) {
  const std::string program = window_program();
  if (program.empty()) {
    std::fputs("error while running Quorvane: cannot find the folder of this program\n", stderr);
    return kStartupFailureCode;
  }
  quorvane::app::exec_with_huge_pages(program.c_str(), argv);
  execv(program.c_str(), argv);
  std::fprintf(stderr, "error while running Quorvane: cannot start %s: %s\n", program.c_str(),
               std::strerror(errno));
  return kStartupFailureCode;
}
