// Whole-file reading and writing for the host commands and the CSV files named by path. Every
// failure is the operating system's own description of it, without the path: callers put the
// path into their own message ("cannot read {}: {}") or, where the user expects it, leave it out.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::support {

// The operating system's description of an errno value ("No such file or directory").
std::string system_error_text(int error_number);

// A path from data that holds a NUL byte would be cut short by the system; callers refuse it.
bool holds_nul_byte(std::string_view path);
// The reason given for such a path.
inline constexpr std::string_view kNulInPath = "path holds a NUL byte";

// Reads the whole file like read_whole_file below, but a file that does not exist is no error:
// it answers none.
std::expected<std::optional<std::string>, std::string> read_whole_file_if_present(
    const std::filesystem::path& path);

// A file opened for reading; closes itself.
class InputFile {
 public:
  // regular_only refuses anything but a regular file without blocking on it (a FIFO or device
  // named by mistake must not hang a worker).
  static std::expected<InputFile, std::string> open(const std::filesystem::path& path,
                                                    bool regular_only);
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads up to buffer.size() bytes; 0 at the end of the file.
  std::expected<std::size_t, std::string> read(std::span<char> buffer);
  // Reads everything that is left.
  std::expected<std::string, std::string> read_all();

 private:
  friend std::expected<std::optional<std::string>, std::string> read_whole_file_if_present(
      const std::filesystem::path& path);
  explicit InputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Reads the whole file (any kind that can be opened and read).
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// Creates or truncates the file and writes the text whole. With flush_to_disk the data reach
// the disk before the call returns, so that a rename that follows never exposes an empty file.
std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view text, bool flush_to_disk);

// Creates the folder with its missing parents (0777 under the process's umask); an existing
// folder is no error, and neither is the empty path (nothing to create).
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

// Renames `from` over `to` in one step, replacing `to`.
std::expected<void, std::string> rename_file(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

}  // namespace quorvane::support
