// The claim is a name in the abstract socket namespace made from the folder's device and inode:
// it needs no file in the data folder (which stays untouched until the first save), follows the
// folder under any spelling of its path, and the kernel drops it when the process ends. A lock
// file would outlive a crash, and a lock on the folder itself would stand in the way of the
// application's own saves, which lock the folder for their duration.
#include "instance.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "support/fileio.hpp"

namespace quorvane::app {

DataFolderClaim::DataFolderClaim(DataFolderClaim&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DataFolderClaim::~DataFolderClaim() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<DataFolderClaim, ClaimFailure> claim_data_folder(
    const std::filesystem::path& data_dir) {
  struct stat info {};
  if (::stat(data_dir.empty() ? "." : data_dir.c_str(), &info) != 0) {
    return std::unexpected(ClaimFailure{false, support::system_error_text(errno)});
  }
  const std::string name = fmt::format("app.quorvane.desktop/data-folder/{:x}:{:x}",
                                       static_cast<unsigned long long>(info.st_dev),
                                       static_cast<unsigned long long>(info.st_ino));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A leading NUL byte puts the name in the abstract namespace.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(ClaimFailure{false, support::system_error_text(errno)});
  DataFolderClaim claim(fd);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    if (errno == EADDRINUSE) {
      return std::unexpected(ClaimFailure{
          true,
          fmt::format("data folder {} is in use by another Quorvane window", data_dir.string())});
    }
    return std::unexpected(ClaimFailure{false, support::system_error_text(errno)});
  }
  return claim;
}

}  // namespace quorvane::app
