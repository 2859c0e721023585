// The reload rule of the window's web process.
#include "web_process.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "navigation.hpp"

namespace quorvane::app {

bool WebProcessRestarts::reload_after_end(std::chrono::steady_clock::time_point now) {
  if (gave_up_) return false;
  // An end that lies a whole span back no longer counts: a crash once a day is reloaded for good.
  std::erase_if(ends_, [&](auto at) { return now - at >= limit_.within; });
  ends_.push_back(now);
  if (static_cast<int>(ends_.size()) <= limit_.reloads) return true;
  gave_up_ = true;
  ends_.clear();
  return false;
}

std::string_view end_word(WebProcessEnd end) {
  switch (end) {
    case WebProcessEnd::crashed:
      return "crashed";
    case WebProcessEnd::out_of_memory:
      return "memory";
    case WebProcessEnd::ended:
      break;
  }
  return "ended";
}

std::string restart_url(WebProcessEnd end) {
  return fmt::format("{}?restarted={}", kStartUrl, end_word(end));
}

std::string gave_up_text(const ReloadLimit& limit) {
  const auto minutes = std::chrono::ceil<std::chrono::minutes>(limit.within).count();
  return fmt::format(
      "Quorvane's window stopped working: the part that shows its pages ended {} times within {} "
      "minute{}, so it is not started again.\n\nYour workspace is kept as it was last saved. "
      "Close this window and start Quorvane again.",
      limit.reloads + 1, minutes, minutes == 1 ? "" : "s");
}

}  // namespace quorvane::app
