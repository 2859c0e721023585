// Whole-file reading and writing over POSIX calls, so that the system's own reason for a failure
// reaches the user and a written file can be flushed before it is renamed into place.
#include "support/fileio.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace quorvane::support {

std::string system_error_text(int error_number) {
  return std::generic_category().message(error_number);
}

bool holds_nul_byte(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::expected<InputFile, std::string> InputFile::open(const std::filesystem::path& path,
                                                      bool regular_only) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer; the type is only known once open.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (regular_only ? O_NONBLOCK : 0);
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  InputFile file(fd);
  if (regular_only) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::unexpected(system_error_text(errno));
    if (S_ISDIR(info.st_mode)) return std::unexpected(system_error_text(EISDIR));
    if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return file;
}

InputFile::InputFile(InputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::size_t, std::string> InputFile::read(std::span<char> buffer) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(system_error_text(errno));
  }
}

std::expected<std::string, std::string> InputFile::read_all() {
  std::string text;
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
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

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  auto file = InputFile::open(path, false);
  if (!file) return std::unexpected(file.error());
  return file->read_all();
}

std::expected<std::optional<std::string>, std::string> read_whole_file_if_present(
    const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(system_error_text(errno));
  }
  InputFile file(fd);
  auto text = file.read_all();
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view text, bool flush_to_disk) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  auto fail = [fd](int error_number) {
    ::close(fd);
    return std::unexpected(system_error_text(error_number));
  };
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(put);
  }
  if (flush_to_disk && ::fsync(fd) != 0) return fail(errno);
  // close can report a deferred write error (NFS, full disk): it is a failed write.
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(system_error_text(errno));
  return {};
}

std::expected<void, std::string> create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(error.message());
  return {};
}

std::expected<void, std::string> rename_file(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

}  // namespace quorvane::support
