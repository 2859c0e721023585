// Whole-file reading and writing over POSIX calls, so that the system's own reason for a failure
// reaches the user and a written file can be flushed before it is renamed into place.
#include "support/fileio.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane::support {

std::string system_error_text(int error_number) {
  return std::generic_category().message(error_number);
}

bool holds_nul_byte(std::string_view path) { return path.find('\0') != std::string_view::npos; }

namespace {

int open_retrying(const char* path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens a file for reading, failing with errno: without O_NONBLOCK, opening a FIFO waits for a
// writer, and the kind of file is only known once it is open.
std::expected<int, int> open_regular_for_reading(const std::filesystem::path& path) {
  int fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(errno);
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = -1;
  }
  if (error != 0) {
    ::close(fd);
    return std::unexpected(error);
  }
  int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

std::string open_error_text(int error_number) {
  return error_number < 0 ? std::string(kNotRegularFile) : system_error_text(error_number);
}

}  // namespace

std::string file_too_large_text(std::uint64_t max_bytes) {
  if (max_bytes % (std::uint64_t{1} << 20) == 0) {
    return fmt::format("the file is larger than {} MiB", max_bytes >> 20);
  }
  return fmt::format("the file is larger than {} bytes", max_bytes);
}

std::expected<InputFile, std::string> InputFile::open(const std::filesystem::path& path,
                                                      std::uint64_t max_bytes) {
  auto fd = open_regular_for_reading(path);
  if (!fd) return std::unexpected(open_error_text(fd.error()));
  return InputFile(*fd, max_bytes);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      max_bytes_(other.max_bytes_),
      total_(std::exchange(other.total_, 0)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    max_bytes_ = other.max_bytes_;
    total_ = std::exchange(other.total_, 0);
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::size_t, std::string> InputFile::read(std::span<char> buffer) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got >= 0) {
      total_ += static_cast<std::uint64_t>(got);
      if (total_ > max_bytes_) return std::unexpected(file_too_large_text(max_bytes_));
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) return std::unexpected(system_error_text(errno));
  }
}

std::expected<std::string, std::string> InputFile::read_all() {
  std::string text;
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && info.st_size > 0) {
    // The size known up front spares reading a huge file only to refuse it; the count in read
    // is what holds.
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes_) {
      return std::unexpected(file_too_large_text(max_bytes_));
    }
    text.reserve(static_cast<std::size_t>(info.st_size));
  }
  char chunk[65536];
  for (;;) {
    auto got = read(chunk);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return text;
    text.append(chunk, *got);
  }
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path,
                                                        std::uint64_t max_bytes) {
  auto file = InputFile::open(path, max_bytes);
  if (!file) return std::unexpected(file.error());
  return file->read_all();
}

namespace {

FileIdentity identity_of(const struct stat& status) {
  return {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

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
  return identity_of(status);
}

std::expected<std::optional<IdentifiedText>, std::string> read_whole_file_if_present(
    const std::filesystem::path& path, std::uint64_t max_bytes) {
  auto fd = open_regular_for_reading(path);
  if (!fd) {
    if (fd.error() == ENOENT) return std::optional<IdentifiedText>();
    return std::unexpected(open_error_text(fd.error()));
  }
  InputFile file(*fd, max_bytes);
  IdentifiedText read;
  struct stat status {};
  if (::fstat(*fd, &status) != 0) return std::unexpected(system_error_text(errno));
  read.identity = identity_of(status);
  if (static_cast<std::uint64_t>(status.st_size) > max_bytes) {
    read.too_large = true;
    return read;
  }
  auto text = file.read_all();
  if (!text) return std::unexpected(text.error());
  read.text = std::move(*text);
  return read;
}

std::string outside_folder_reason(std::string_view path) {
  return fmt::format("the path \"{}\" is not inside the folder", path);
}

namespace {

// A descriptor that closes itself.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool is_link_at(int folder, const char* name) {
  struct stat info {};
  return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

std::expected<void, std::string> write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    done += static_cast<std::size_t>(put);
  }
  return {};
}

// How many bytes one gathering write takes at most, and how often the disk is set writing what
// has been written: a large file then goes to disk while the rest of it is still being written.
constexpr std::size_t kWriteStep = std::size_t{8} << 20;

// Writes the pieces one after another from the start of the file. A short write (a signal, a
// file size limit) is continued where it stopped, so that only an error ends the writing early.
std::expected<void, std::string> write_pieces(int fd, std::span<const std::string_view> pieces) {
  std::vector<iovec> batch;
  std::size_t next = 0;     // the piece the next write starts in
  std::size_t skipped = 0;  // the bytes of that piece already written
  off_t offset = 0;
  off_t started = 0;  // the bytes the disk has been set writing
  for (;;) {
    batch.clear();
    std::size_t bytes = 0;
    for (std::size_t i = next; i < pieces.size() && batch.size() < IOV_MAX && bytes < kWriteStep;
         ++i) {
      const std::string_view piece = pieces[i].substr(i == next ? skipped : 0);
      const std::size_t take = std::min(piece.size(), kWriteStep - bytes);
      if (take == 0) continue;
      batch.push_back(iovec{const_cast<char*>(piece.data()), take});
      bytes += take;
    }
    if (batch.empty()) return {};
    const ssize_t put = ::pwritev(fd, batch.data(), static_cast<int>(batch.size()), offset);
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    // Nothing written of something to write, without an error, would never end.
    if (put == 0) return std::unexpected(system_error_text(EIO));
    offset += put;
    for (std::size_t left = static_cast<std::size_t>(put); left > 0;) {
      const std::size_t rest = pieces[next].size() - skipped;
      if (left < rest) {
        skipped += left;
        break;
      }
      left -= rest;
      ++next;
      skipped = 0;
    }
    while (next < pieces.size() && skipped == pieces[next].size()) {
      ++next;
      skipped = 0;
    }
    if (offset - started >= static_cast<off_t>(kWriteStep)) {
      // Only a start: the flush at the end waits for it all and reports what failed, and a file
      // system that cannot do this writes it all then.
      ::sync_file_range(fd, started, offset - started, SYNC_FILE_RANGE_WRITE);
      started = offset;
    }
  }
}

// A text from this size up is written straight to the disk, past the page cache, by several
// writers at once, in chunks of a size that any disk's blocks divide, from buffers so aligned.
// Smaller ones are written as any file is.
constexpr std::uint64_t kDirectFrom = std::uint64_t{64} << 20;
constexpr std::size_t kDirectChunk = std::size_t{2} << 20;
constexpr std::size_t kDirectAlign = 4096;
constexpr unsigned kDirectWriters = 4;

// The text that pieces make up, read by position.
class PieceText {
 public:
  explicit PieceText(std::span<const std::string_view> pieces) : pieces_(pieces) {
    starts_.reserve(pieces.size());
    for (std::string_view piece : pieces) {
      starts_.push_back(size_);
      size_ += piece.size();
    }
  }

  std::uint64_t size() const { return size_; }

  // Copies the bytes from `from` on into `out`, which the text fills.
  void copy(std::uint64_t from, std::span<char> out) const {
    // The last piece that starts at `from` or before holds it (an empty one never does).
    std::size_t at = static_cast<std::size_t>(
        std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin() - 1);
    for (std::size_t done = 0; done < out.size(); ++at) {
      const std::string_view piece =
          pieces_[at].substr(static_cast<std::size_t>(from + done - starts_[at]));
      const std::size_t take = std::min(piece.size(), out.size() - done);
      std::memcpy(out.data() + done, piece.data(), take);
      done += take;
    }
  }

 private:
  std::span<const std::string_view> pieces_;
  std::vector<std::uint64_t> starts_;
  std::uint64_t size_ = 0;
};

// Writes all of `data` at `offset`, continuing after a short write; answers errno, 0 when done.
int write_at(int fd, std::span<const char> data, off_t offset) {
  while (!data.empty()) {
    const ssize_t put = ::pwrite(fd, data.data(), data.size(), offset);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    data = data.subspan(static_cast<std::size_t>(put));
    offset += put;
  }
  return 0;
}

// Writes the text as write_pieces does, through `direct` (the same file opened with O_DIRECT)
// for every whole chunk and through `fd` for the last, partial one. A chunk the file system
// will not take directly (its blocks are larger than the alignment, say) goes through `fd`
// too, so that a refusal of the system, not of the alignment, is what gets reported. The first
// error stops every writer.
std::expected<void, std::string> write_direct(int fd, int direct, const PieceText& text) {
  const std::uint64_t chunks = text.size() / kDirectChunk;
  std::atomic<std::uint64_t> next{0};
  std::atomic<int> error{0};
  auto fail = [&error](int error_number) {
    int none = 0;
    error.compare_exchange_strong(none, error_number);
  };
  auto writer = [&]() noexcept {
    std::unique_ptr<char, decltype(&std::free)> buffer(
        static_cast<char*>(std::aligned_alloc(kDirectAlign, kDirectChunk)), &std::free);
    if (!buffer) return fail(ENOMEM);
    for (std::uint64_t chunk; error.load() == 0 && (chunk = next++) < chunks;) {
      const auto offset = static_cast<off_t>(chunk * kDirectChunk);
      const std::span<char> data(buffer.get(), kDirectChunk);
      text.copy(static_cast<std::uint64_t>(offset), data);
      int failed = write_at(direct, data, offset);
      if (failed == EINVAL) failed = write_at(fd, data, offset);
      if (failed != 0) fail(failed);
    }
  };
  std::vector<std::thread> helpers;
  const auto writers = static_cast<unsigned>(std::min<std::uint64_t>(kDirectWriters, chunks));
  for (unsigned i = 1; i < writers; ++i) {
    // Without another thread the writers there are do it all.
    try {
      helpers.emplace_back(writer);
    } catch (...) {
      break;
    }
  }
  writer();
  for (std::thread& helper : helpers) helper.join();
  if (const int failed = error.load(); failed != 0) {
    return std::unexpected(system_error_text(failed));
  }
  const std::uint64_t done = chunks * kDirectChunk;
  std::vector<char> rest(static_cast<std::size_t>(text.size() - done));
  text.copy(done, rest);
  if (const int failed = write_at(fd, rest, static_cast<off_t>(done)); failed != 0) {
    return std::unexpected(system_error_text(failed));
  }
  return {};
}

// Writes the pieces to the file just made, `fd`: directly when they are large and the file
// system takes such writes, else by write_pieces.
std::expected<void, std::string> write_text(int fd, std::span<const std::string_view> pieces) {
  const PieceText text(pieces);
  if (text.size() < kDirectFrom) return write_pieces(fd, pieces);
  // Opened anew, the file gets a description of its own, so that the flag leaves `fd` alone.
  const int direct = open_retrying(fmt::format("/proc/self/fd/{}", fd).c_str(),
                                   O_WRONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY);
  if (direct < 0) return write_pieces(fd, pieces);
  Descriptor closing(direct);
  return write_direct(fd, direct, text);
}

// Opened without blocking, a FIFO that no one reads fails with ENXIO (as does a device that is
// not there): either way the name is not that of a regular file.
std::string write_open_error_text(int error_number) {
  return error_number == ENXIO ? std::string(kNotRegularFile) : system_error_text(error_number);
}

// For a file just opened for writing with O_NONBLOCK and without O_TRUNC: refuses anything but
// a regular file before it is changed, then lets writes block again (a full pipe is no longer
// possible, but NFS may make a write wait) and empties it.
std::expected<void, std::string> ready_for_writing(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(system_error_text(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(system_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string(kNotRegularFile));
  int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  if (::ftruncate(fd, 0) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

}  // namespace

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view text, bool flush_to_disk) {
  // Not truncated on opening: only once it is known to be a regular file.
  Descriptor file(
      open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::unexpected(write_open_error_text(errno));
  if (auto ready = ready_for_writing(file.get()); !ready) return ready;
  if (auto written = write_all(file.get(), text); !written) return written;
  if (flush_to_disk && ::fsync(file.get()) != 0) {
    return std::unexpected(system_error_text(errno));
  }
  // close can report a deferred write error (NFS, full disk): it is a failed write.
  if (::close(file.release()) != 0 && errno != EINTR) {
    return std::unexpected(system_error_text(errno));
  }
  return {};
}

std::expected<void, BeneathFailure> write_file_beneath(const std::filesystem::path& folder,
                                                       const std::string& relative,
                                                       std::string_view text) {
  auto failure = [](bool creating_folder, std::string reason) {
    return std::unexpected(BeneathFailure{creating_folder, std::move(reason)});
  };
  auto outside = [&] { return failure(false, outside_folder_reason(relative)); };
  // Only the chosen folder is opened by name (following a link there is the user's choice);
  // every step below it is taken from the open folder with links refused.
  Descriptor current(
      open_retrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current.get() < 0) return failure(true, system_error_text(errno));

  std::vector<std::string> parts;
  for (const std::filesystem::path& part : std::filesystem::path(relative)) {
    if (part.empty() || part == ".") continue;
    parts.push_back(part.native());
  }
  if (parts.empty()) return failure(false, system_error_text(EISDIR));
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const char* name = parts[i].c_str();
    if (::mkdirat(current.get(), name, 0777) != 0 && errno != EEXIST) {
      return failure(true, system_error_text(errno));
    }
    int next = ::openat(current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int error = errno;
      if (is_link_at(current.get(), name)) return outside();
      return failure(true, system_error_text(error));
    }
    current.reset(next);
  }

  const char* name = parts.back().c_str();
  // Not truncated on opening: only once it is known to be a regular file of the folder's own.
  Descriptor file(::openat(current.get(), name,
                           O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                           0666));
  if (file.get() < 0) {
    const int error = errno;
    if (is_link_at(current.get(), name)) return outside();
    return failure(false, write_open_error_text(error));
  }
  if (auto ready = ready_for_writing(file.get()); !ready) {
    return failure(false, std::move(ready.error()));
  }
  if (auto written = write_all(file.get(), text); !written) {
    return failure(false, std::move(written.error()));
  }
  // close can report a deferred write error (NFS, full disk): it is a failed write.
  if (::close(file.release()) != 0 && errno != EINTR) {
    return failure(false, system_error_text(errno));
  }
  return {};
}

std::expected<void, std::string> create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(error.message());
  return {};
}

std::expected<void, std::string> probe_writable_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  const int error = errno;
  // EISDIR is how kernels and file systems without unnamed files refuse the flag.
  if (error != EOPNOTSUPP && error != EISDIR) return std::unexpected(system_error_text(error));
  std::string probe = (folder / ".quorvane-probe-XXXXXX").string();
  if (::mkdtemp(probe.data()) == nullptr) return std::unexpected(system_error_text(errno));
  ::rmdir(probe.c_str());
  return {};
}

namespace {

// Why a folder is refused as a place for private data: any user may write into it.
std::string shared_folder_reason(const std::filesystem::path& folder, mode_t mode) {
  return fmt::format(
      "the folder {} can be changed by every user of this computer (its mode is {:04o}), so "
      "other users could replace what is saved there; make it private (chmod 700 {}) or choose "
      "another folder",
      folder.empty() ? "." : folder.string(), mode & 07777, folder.empty() ? "." : folder.string());
}

}  // namespace

std::expected<void, std::string> create_private_folder(const std::filesystem::path& folder) {
  const std::filesystem::path target = folder.empty() ? std::filesystem::path(".") : folder;
  // The missing folders, innermost first.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = target; !at.empty();) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) break;
    if (errno != ENOENT) return std::unexpected(system_error_text(errno));
    missing.push_back(at);
    std::filesystem::path parent =
        at.has_filename() ? at.parent_path() : at.parent_path().parent_path();
    if (parent == at) break;
    at = std::move(parent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) == 0) {
      // The umask may have taken the owner's own rights; the mode is set whole.
      if (::chmod(it->c_str(), 0700) != 0) return std::unexpected(system_error_text(errno));
    } else if (errno != EEXIST) {
      return std::unexpected(system_error_text(errno));
    }
  }
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return std::unexpected(system_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(system_error_text(ENOTDIR));
  if ((info.st_mode & S_IWOTH) != 0) {
    return std::unexpected(shared_folder_reason(folder, info.st_mode));
  }
  return {};
}

std::expected<std::filesystem::path, std::string> resolve_links(const std::filesystem::path& path) {
  // The system's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  std::filesystem::path at = path;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno == ENOENT) return at;
      return std::unexpected(system_error_text(errno));
    }
    if (!S_ISLNK(info.st_mode)) return at;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(at.c_str(), buffer, sizeof buffer);
    if (length < 0) return std::unexpected(system_error_text(errno));
    if (static_cast<std::size_t>(length) == sizeof buffer) {
      return std::unexpected(system_error_text(ENAMETOOLONG));
    }
    const std::filesystem::path target(std::string(buffer, static_cast<std::size_t>(length)));
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return std::unexpected(system_error_text(ELOOP));
}

std::expected<void, std::string> rename_file(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

std::expected<void, RenameFailure> rename_file_no_replace(const std::filesystem::path& from,
                                                          const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without the flag: a link fails on a taken name just as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) == 0) return {};
      error = errno;
      ::unlink(to.c_str());
    } else {
      error = errno;
    }
  }
  return std::unexpected(RenameFailure{error == EEXIST, system_error_text(error)});
}

namespace {

std::expected<AdvisoryLock, LockFailure> lock_failure(int error_number) {
  return std::unexpected(LockFailure{system_error_text(error_number)});
}

}  // namespace

std::expected<AdvisoryLock, LockFailure> AdvisoryLock::folder(const std::filesystem::path& folder) {
  int fd = open_retrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lock_failure(errno);
  AdvisoryLock lock(fd);
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return lock_failure(errno);
  return lock;
}

AdvisoryLock::AdvisoryLock(AdvisoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

AdvisoryLock::~AdvisoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::string> AdvisoryLock::sync() const {
  if (::fsync(fd_) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

std::expected<std::filesystem::path, std::string> write_unique_file(
    const std::filesystem::path& folder, std::string_view prefix,
    std::span<const std::string_view> pieces) {
  // O_EXCL makes the name this save's own; what it holds is the owner's alone.
  std::string name;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    std::uint32_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      // Without the random source, the process and the try still make names apart.
      random =
          static_cast<std::uint32_t>(::getpid()) * 2654435761u + static_cast<std::uint32_t>(tries);
    }
    name = (folder / fmt::format("{}{:08x}", prefix, random)).native();
    fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (fd < 0) return std::unexpected(system_error_text(errno));
  auto fail = [&](int error_number) {
    ::close(fd);
    ::unlink(name.c_str());
    return std::unexpected(system_error_text(error_number));
  };
  // The umask may have taken the owner's own rights; the mode is set whole.
  if (::fchmod(fd, 0600) != 0) return fail(errno);
  if (auto written = write_text(fd, pieces); !written) {
    ::close(fd);
    ::unlink(name.c_str());
    return std::unexpected(std::move(written.error()));
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    ::unlink(name.c_str());
    return std::unexpected(system_error_text(error));
  }
  return std::filesystem::path(std::move(name));
}

}  // namespace quorvane::support
