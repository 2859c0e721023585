// The workspace read ahead, as the application starts. The page asks for the workspace as soon as
// it runs, and reading a large one takes the host most of a second; started when the window is,
// the read runs while the web process starts and loads the page. The page's first loadWorkspace
// takes what was read, provided workspace.json is still the very file that was read; any other
// load reads the file again. The workspace read is kept beside the answer's text, so that a load
// under a label can hold it for the saves as a load of its own would.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "workspace/model.hpp"

namespace quorvane::app {

// What identifies a file's content without reading it: device, inode, size and change times
// (a save replaces the file, so its inode changes). None when there is no file.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& other) const;
};

FileIdentity file_identity(const std::filesystem::path& path);

// What a read ahead answers: the load's text and, where the text was written from it, the
// workspace read.
struct Preloaded {
  std::string text;
  std::optional<workspace::Workspace> workspace;
};

class WorkspacePreload {
 public:
  // Notes that a read of `file` is under way, to be run by run. Called once, before any take.
  void begin(std::filesystem::path file);

  // Runs the read begun with begin: `read` answers what was read, or none when it failed. The
  // identity of the file is taken before it is read.
  void run(const std::function<std::optional<Preloaded>()>& read);

  // What was read ahead, once: waits for the read to end. None when no read was begun, it was
  // taken already, it failed, or workspace.json has changed since it was read.
  std::optional<Preloaded> take();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool begun_ = false;
  bool finished_ = false;
  bool taken_ = false;
  std::filesystem::path file_;
  FileIdentity identity_;
  std::optional<Preloaded> answer_;
};

}  // namespace quorvane::app
