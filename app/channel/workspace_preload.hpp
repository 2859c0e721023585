// The workspace read ahead, as the application starts. The page asks for the workspace as soon as
// it runs, and reading a large one takes the host most of a second; started when the window is,
// the read runs while the web process starts and loads the page. The page's first loadWorkspace
// takes what was read, provided workspace.json is still the very file that was read; any other
// load reads the file again.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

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

class WorkspacePreload {
 public:
  // Notes that a read of `file` is under way, to be run by run. Called once, before any take.
  void begin(std::filesystem::path file);

  // Runs the read begun with begin: `read` answers the load's text, or none when it failed. The
  // identity of the file is taken before it is read.
  void run(const std::function<std::optional<std::string>()>& read);

  // The answer's text read ahead, once: waits for the read to end. None when no read was begun,
  // it was taken already, it failed, or workspace.json has changed since it was read.
  std::optional<std::string> take();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool begun_ = false;
  bool finished_ = false;
  bool taken_ = false;
  std::filesystem::path file_;
  FileIdentity identity_;
  std::optional<std::string> answer_;
};

}  // namespace quorvane::app
