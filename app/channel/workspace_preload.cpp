#include "workspace_preload.hpp"

#include <utility>

namespace quorvane::app {
namespace {

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         same_time(modified, other.modified) && same_time(changed, other.changed);
}

FileIdentity file_identity(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

void WorkspacePreload::begin(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  begun_ = true;
  file_ = std::move(file);
}

void WorkspacePreload::run(const std::function<std::optional<Preloaded>()>& read) {
  std::filesystem::path file;
  {
    std::lock_guard lock(mutex_);
    file = file_;
  }
  const FileIdentity identity = file_identity(file);
  std::optional<Preloaded> answer;
  try {
    answer = read();
  } catch (...) {
    // The page's own load reads the file again and answers what goes wrong.
  }
  {
    std::lock_guard lock(mutex_);
    identity_ = identity;
    answer_ = std::move(answer);
    finished_ = true;
  }
  done_.notify_all();
}

std::optional<Preloaded> WorkspacePreload::take() {
  std::unique_lock lock(mutex_);
  if (!begun_ || taken_) return std::nullopt;
  taken_ = true;
  done_.wait(lock, [this] { return finished_; });
  std::optional<Preloaded> answer = std::move(answer_);
  answer_.reset();
  if (!answer || !(file_identity(file_) == identity_)) return std::nullopt;
  return answer;
}

}  // namespace quorvane::app
