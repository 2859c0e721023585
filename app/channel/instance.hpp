// One window per data folder. Two windows on one folder would each hold their own copy of the
// workspace and each save over the other's work, so a second start on a folder in use ends
// before it can load anything; before it ends it asks the window that holds the folder to come
// to the front, so that a start from a desktop launcher shows the user their window.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace quorvane::app {

// Why a claim failed: `in_use` when another process holds the folder; `text` is then the line
// "data folder {} is in use by another Quorvane window", else the system's text.
struct ClaimFailure {
  bool in_use = false;
  std::string text;
};

// Held for as long as the application runs; gives the folder up when it goes or the process
// ends, however it ends. It also takes the requests of later starts on the folder to bring the
// window to the front.
class DataFolderClaim {
 public:
  DataFolderClaim(DataFolderClaim&& other) noexcept;
  DataFolderClaim& operator=(DataFolderClaim&&) = delete;
  DataFolderClaim(const DataFolderClaim&) = delete;
  DataFolderClaim& operator=(const DataFolderClaim&) = delete;
  ~DataFolderClaim();

  // Becomes readable when a later start asks for the window; the main loop watches it.
  int request_descriptor() const { return fd_; }

  // Answers and drops every waiting request without blocking; true when at least one came from
  // a process of this user, which is then owed a window in front. A request carries no data and
  // none is read: all it can ask for is that.
  bool take_present_requests();

 private:
  friend std::expected<DataFolderClaim, ClaimFailure> claim_data_folder(
      const std::filesystem::path& data_dir);
  explicit DataFolderClaim(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Claims the existing data folder for this process.
std::expected<DataFolderClaim, ClaimFailure> claim_data_folder(
    const std::filesystem::path& data_dir);

// Asks the process of this user that holds the data folder to bring its window to the front and
// waits at most `patience` for it to say it has. The error says why no window was asked or why
// none answered; a second start ends the same way either way.
std::expected<void, std::string> ask_holder_to_present(const std::filesystem::path& data_dir,
                                                       std::chrono::milliseconds patience);

}  // namespace quorvane::app
