// Runs a step of a test in a child process of its own, for what would change the test process
// itself (a limit on the size of files it writes, say), and answers the text the step reported.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace quorvane::test_support {

// `step` runs in a forked child, where a write past a file size limit fails with "File too
// large" instead of ending the process; its answer comes back whole once the child has ended.
template <class Step>
std::string child_report(Step step) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(report[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const std::string out = step();
    (void)!::write(report[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string out;
  char buffer[512];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}

}  // namespace quorvane::test_support
