// The workspace read ahead, as the application starts. The page asks for the workspace as soon as
// it runs, and reading a large one takes the host most of a second; started when the window is,
// the read runs while the web process starts and loads the page. The page's first loadWorkspace
// takes what was read, provided workspace.json is still the file as the read left it (the file
// read, or none where the read moved a damaged one aside); otherwise the load reads the file
// again, and the read ahead only lends it its warning. The load is kept beside the answer's
// text, so that the window's saves can hold it as a load of their own would.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "api/workspace_saves.hpp"

namespace quorvane::app {

// What a read ahead answers: the load's text, its warning (of a damaged file moved aside), and
// the load as the holder it was read into held it.
struct Preloaded {
  std::string text;
  std::optional<std::string> warning;
  api::HandedLoad load;
};

// A read ahead handed to the page's load: `current` when workspace.json is still as the read
// left it, so that its answer stands.
struct TakenPreload {
  Preloaded read;
  bool current = false;
};

class WorkspacePreload {
 public:
  // Notes that a read of `file` is under way, to be run by run. Called once, before any take.
  void begin(std::filesystem::path file);

  // Runs the read begun with begin: `read` answers what was read, or none when it failed.
  void run(const std::function<std::optional<Preloaded>()>& read);

  // What was read ahead, once: waits for the read to end. None when no read was begun, it was
  // taken already, or it failed.
  std::optional<TakenPreload> take();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool begun_ = false;
  bool finished_ = false;
  bool taken_ = false;
  std::filesystem::path file_;
  std::optional<Preloaded> answer_;
};

}  // namespace quorvane::app
