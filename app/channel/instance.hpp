// One window per data folder. Two windows on one folder would each hold their own copy of the
// workspace and each save over the other's work, so a second start on a folder in use ends
// before it can load anything; before it ends it asks the window that holds the folder to come
// to the front, so that a start from a desktop launcher shows the user their window.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace quorvane::app {

// Why a claim failed: `in_use` when another window holds the folder; `text` is then the line
// "data folder {} is in use by another Quorvane window", else the reason.
struct ClaimFailure {
  bool in_use = false;
  std::string text;
};

// What decides where the windows of this user meet, as the environment gives it. An absent
// variable is none.
struct MeetingInputs {
  std::optional<std::string> xdg_runtime_dir;  // XDG_RUNTIME_DIR
  std::filesystem::path user_runtime_dir;      // /run/user/<uid>, which a login session makes
  std::optional<std::string> xdg_cache_home;   // XDG_CACHE_HOME
  std::optional<std::filesystem::path> home;  // the home folder, as the data folder's rules find it
};

// The inputs of the running process.
MeetingInputs meeting_inputs_from_process();

// The folder, private to this user, where a window claims its data folder and a later start
// finds it: "app.quorvane.desktop-windows" in the first of $XDG_RUNTIME_DIR and
// /run/user/<uid> that is this user's own with mode 0700, else in the user's cache folder
// ($XDG_CACHE_HOME when absolute, else home/.cache). It is created when missing, and refused
// unless it is a folder, not a link, of this user with mode 0700; the error says whose it is.
std::expected<std::filesystem::path, std::string> meeting_folder(const MeetingInputs& inputs);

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
  int request_descriptor() const { return socket_; }

  // Answers and drops every waiting request without blocking; true when at least one came from
  // a process of this user, which is then owed a window in front. A request carries no data and
  // none is read: all it can ask for is that.
  bool take_present_requests();

 private:
  friend std::expected<DataFolderClaim, ClaimFailure> claim_data_folder(
      const std::filesystem::path& data_dir, const MeetingInputs& inputs);
  DataFolderClaim(int folder, int lock, std::string key)
      : folder_(folder), lock_(lock), key_(std::move(key)) {}
  int folder_ = -1;  // the meeting folder
  int lock_ = -1;    // key.lock, locked for as long as the claim holds
  int socket_ = -1;  // listening at key.socket once bound
  std::string key_;
};

// Claims the existing data folder for this process.
std::expected<DataFolderClaim, ClaimFailure> claim_data_folder(
    const std::filesystem::path& data_dir,
    const MeetingInputs& inputs = meeting_inputs_from_process());

// Asks the process of this user that holds the data folder to bring its window to the front and
// waits at most `patience` for it to say it has. The error says why no window was asked or why
// none answered; a second start ends the same way either way.
std::expected<void, std::string> ask_holder_to_present(
    const std::filesystem::path& data_dir, std::chrono::milliseconds patience,
    const MeetingInputs& inputs = meeting_inputs_from_process());

}  // namespace quorvane::app
