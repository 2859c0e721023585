// One window per data folder. Two windows on one folder would each hold their own copy of the
// workspace and each save over the other's work, so a second start on a folder in use ends
// before it can load anything.
#pragma once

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
// ends, however it ends.
class DataFolderClaim {
 public:
  DataFolderClaim(DataFolderClaim&& other) noexcept;
  DataFolderClaim& operator=(DataFolderClaim&&) = delete;
  DataFolderClaim(const DataFolderClaim&) = delete;
  DataFolderClaim& operator=(const DataFolderClaim&) = delete;
  ~DataFolderClaim();

 private:
  friend std::expected<DataFolderClaim, ClaimFailure> claim_data_folder(
      const std::filesystem::path& data_dir);
  explicit DataFolderClaim(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Claims the existing data folder for this process.
std::expected<DataFolderClaim, ClaimFailure> claim_data_folder(
    const std::filesystem::path& data_dir);

}  // namespace quorvane::app
