// What the window does when the page's web process ends: it loads the interface again, which
// reads the workspace back from disk and tells the user what may have been lost. A process that
// keeps ending (a page that fails as it loads, a display the process cannot draw on) is not
// started again in a loop: after a few ends close together the window gives up and says so.
// Kept apart from WebKit so that the rule is tested without a display.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::app {

// Why the web process ended, as WebKit reports it.
enum class WebProcessEnd { crashed, out_of_memory, ended };

// At most `reloads` loads after ends that fall within `within` of one another.
struct ReloadLimit {
  int reloads = 3;
  std::chrono::steady_clock::duration within = std::chrono::minutes(5);
};

class WebProcessRestarts {
 public:
  explicit WebProcessRestarts(ReloadLimit limit = {}) : limit_(limit) {}

  // Records an end at `now`; true when the interface is to be loaded again. Once it has given
  // up it stays so: the window no longer shows the page.
  bool reload_after_end(std::chrono::steady_clock::time_point now);
  bool gave_up() const { return gave_up_; }
  const ReloadLimit& limit() const { return limit_; }

 private:
  ReloadLimit limit_;
  std::vector<std::chrono::steady_clock::time_point> ends_;  // those within the limit's span
  bool gave_up_ = false;
};

// The end's word: "crashed", "memory" or "ended".
std::string_view end_word(WebProcessEnd end);

// The interface's address after an end: the start address with the end's word in its query
// ("?restarted=crashed"), from which the page words its notice.
std::string restart_url(WebProcessEnd end);

// The window's own message once it has given up, in place of the page.
std::string gave_up_text(const ReloadLimit& limit);

}  // namespace quorvane::app
