// Whole-file reading and writing for the host commands and the CSV files named by path. Every
// failure is the operating system's own description of it, without the path: callers put the
// path into their own message ("cannot read {}: {}") or, where the user expects it, leave it out.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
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

// No file is read beyond this many bytes: the bound of a request, so that a file can never make
// the program hold more than a request could.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{256} << 20;

// "the file is larger than 256 MiB": why a file beyond `max_bytes` is not read.
std::string file_too_large_text(std::uint64_t max_bytes);

// What identifies a file's content without reading it: device, inode, size and change times.
// A file renamed over it changes the inode; one rewritten in place changes the times. None
// (`exists` false) when there is no file.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& other) const;
};

// The identity of the file at `path` now, through symbolic links.
FileIdentity file_identity(const std::filesystem::path& path);

// A file read whole, with the identity of the very file read (taken from the open file, so a
// file put in its place meanwhile cannot stand in for it). A file larger than the bound is not
// read: it is `too_large`, its text empty.
struct IdentifiedText {
  std::string text;
  FileIdentity identity;
  bool too_large = false;
};

// Reads the whole file like read_whole_file below, but a file that does not exist is no error:
// it answers none.
std::expected<std::optional<IdentifiedText>, std::string> read_whole_file_if_present(
    const std::filesystem::path& path, std::uint64_t max_bytes = kMaxFileBytes);

// A file opened for reading: the one way this program reads a file. Only a regular file is
// accepted, and it is opened without blocking, so a FIFO, device or folder named by mistake (or
// by malice) can neither hang a worker nor feed it endless bytes. Closes itself.
class InputFile {
 public:
  // No more than `max_bytes` are read from it.
  static std::expected<InputFile, std::string> open(const std::filesystem::path& path,
                                                    std::uint64_t max_bytes = kMaxFileBytes);
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads up to buffer.size() bytes; 0 at the end of the file. Fails once more than its bound
  // has been read in all (a file may grow while it is read).
  std::expected<std::size_t, std::string> read(std::span<char> buffer);
  // Reads everything that is left.
  std::expected<std::string, std::string> read_all();

 private:
  friend std::expected<std::optional<IdentifiedText>, std::string> read_whole_file_if_present(
      const std::filesystem::path& path, std::uint64_t max_bytes);
  InputFile(int fd, std::uint64_t max_bytes) : fd_(fd), max_bytes_(max_bytes) {}
  int fd_ = -1;
  std::uint64_t max_bytes_ = kMaxFileBytes;
  std::uint64_t total_ = 0;
};

// Reads the whole file through InputFile.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path,
                                                        std::uint64_t max_bytes = kMaxFileBytes);

// The reason given for a path that names something other than a regular file (a FIFO, a
// device, a socket) where one is read or written.
inline constexpr std::string_view kNotRegularFile = "not a regular file";

// Creates the file, or empties an existing one, and writes the text whole. Only a regular file
// (or a new one) is written: anything else is refused with kNotRegularFile before a byte goes
// out, and it is opened without blocking, so a FIFO named by mistake or by malice can never hold
// the writer. With flush_to_disk the data reach the disk before the call returns.
std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view text, bool flush_to_disk);

// Why a path is refused where it would leave the folder it is joined to.
std::string outside_folder_reason(std::string_view path);

// Where writing a file beneath a folder failed: creating one of its folders (the reason alone is
// reported) or the file itself (the reason goes with the file's path).
struct BeneathFailure {
  bool creating_folder = false;
  std::string reason;
};

// Writes `text` as the file `relative` beneath `folder` (which must exist), creating missing
// folders on the way. No symbolic link below `folder` is followed, so a link that stands inside
// it can neither send the file elsewhere nor let an outside file be overwritten; such a path is
// refused with outside_folder_reason. `folder` itself may be a link. The caller has refused
// absolute paths, ".." components and NUL bytes.
std::expected<void, BeneathFailure> write_file_beneath(const std::filesystem::path& folder,
                                                       const std::string& relative,
                                                       std::string_view text);

// Creates the folder with its missing parents (0777 under the process's umask); an existing
// folder is no error, and neither is the empty path (nothing to create).
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

// Whether a file can be made in the existing folder, found by making one that nobody sees: an
// unnamed file (O_TMPFILE) that goes with its descriptor, or, on a file system without those, a
// folder of a name of its own that is removed at once. Errors are the system's text alone.
std::expected<void, std::string> probe_writable_folder(const std::filesystem::path& folder);
// Creates the folder with its missing parents, each readable by its owner alone (0700, whatever
// the umask), for data that may be private. An existing folder keeps its mode, unless every user
// may write into it: then another user could put files there or replace them, so it is refused
// (the text names the folder and says how to make it private). The empty path is the current
// folder.
std::expected<void, std::string> create_private_folder(const std::filesystem::path& folder);

// Follows `path` while it is a symbolic link (relative links from the link's own folder) and
// answers the path that is not one: `path` itself when it is no link, and also when nothing is
// there. Fails with the system's text on a loop of links.
std::expected<std::filesystem::path, std::string> resolve_links(const std::filesystem::path& path);

// Renames `from` over `to` in one step, replacing `to`.
std::expected<void, std::string> rename_file(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

// Why a lock could not be taken.
struct LockFailure {
  std::string reason;
};

// An exclusive advisory lock (flock) on a folder, released when the object goes or the
// process ends, however it ends. Such a lock is held by one open description, so it keeps out
// other threads of this process just as it keeps out other processes.
class AdvisoryLock {
 public:
  // Locks the folder, waiting while another holds it.
  static std::expected<AdvisoryLock, LockFailure> folder(const std::filesystem::path& folder);
  AdvisoryLock(AdvisoryLock&& other) noexcept;
  AdvisoryLock& operator=(AdvisoryLock&&) = delete;
  AdvisoryLock(const AdvisoryLock&) = delete;
  AdvisoryLock& operator=(const AdvisoryLock&) = delete;
  ~AdvisoryLock();

  // For a locked folder: flushes its entries (a rename just made) to disk.
  std::expected<void, std::string> sync() const;

 private:
  explicit AdvisoryLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Writes the text made of `pieces`, one after another, to a new file in `folder` whose name is
// `prefix` and eight characters that no other file there has, flushed to disk; answers its path.
// The file is readable and writable by its owner alone (0600, whatever the umask). A failure
// leaves no file behind. The pieces go out as they are, never copied into one text, and the disk
// is set writing as the file grows, so that the final flush has little left to wait for.
std::expected<std::filesystem::path, std::string> write_unique_file(
    const std::filesystem::path& folder, std::string_view prefix,
    std::span<const std::string_view> pieces);

// A failed rename_file_no_replace: `exists` when the target name is taken.
struct RenameFailure {
  bool exists = false;
  std::string reason;
};

// Renames `from` to `to` in one step unless `to` exists already.
std::expected<void, RenameFailure> rename_file_no_replace(const std::filesystem::path& from,
                                                          const std::filesystem::path& to);

}  // namespace quorvane::support
