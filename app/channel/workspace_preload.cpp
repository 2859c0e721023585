/*
 * Passes one read's result from the worker that runs it to the single load that takes it: begin
 * notes the file, run stores the result and wakes waiters, and take waits for run, answering once
 * with whether the file still matches.
 */
#include "workspace_preload.hpp"

#include <utility>

namespace quorvane::app {

void WorkspacePreload::begin(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  begun_ = true;
  file_ = std::move(file);
}

void WorkspacePreload::run(const std::function<std::optional<Preloaded>()>& read) {
  std::optional<Preloaded> answer;
  try {
    answer = read();
  } catch (...) {
    // The page's own load reads the file again and answers what goes wrong.
  }
  {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
    finished_ = true;
  }
  done_.notify_all();
}

std::optional<TakenPreload> WorkspacePreload::take() {
  std::unique_lock lock(mutex_);
  if (!begun_ || taken_) return std::nullopt;
  // Set before waiting, so a second take, arriving while this one waits, answers none at once.
  taken_ = true;
  done_.wait(lock, [this] { return finished_; });
  std::optional<Preloaded> answer = std::move(answer_);
  answer_.reset();
  if (!answer) return std::nullopt;
  const bool current = api::still_as_loaded(file_, answer->load);
  return TakenPreload{std::move(*answer), current};
}

}  // namespace quorvane::app
