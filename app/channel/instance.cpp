// The claim is a name in the abstract socket namespace made from the folder's device and inode:
// it needs no file in the data folder (which stays untouched until the first save), follows the
// folder under any spelling of its path, and the kernel drops it when the process ends. A lock
// file would outlive a crash, and a lock on the folder itself would stand in the way of the
// application's own saves, which lock the folder for their duration.
//
// The same socket listens, so a later start on the folder can connect to it to ask for the
// window. Abstract names have no file permissions, so the holder asks the kernel who connected
// and serves only processes of its own user; a connection carries no data, and the holder's
// one-byte answer only tells the caller that the window has been asked to come to the front.
#include "instance.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "support/fileio.hpp"

namespace quorvane::app {
namespace {

// Requests waiting beyond this many are left for the next round of the window's loop.
constexpr int kRequestsPerRound = 16;
constexpr int kRequestBacklog = 8;

struct FolderAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

std::expected<FolderAddress, std::string> folder_address(const std::filesystem::path& data_dir) {
  struct stat info {};
  if (::stat(data_dir.empty() ? "." : data_dir.c_str(), &info) != 0) {
    return std::unexpected(support::system_error_text(errno));
  }
  const std::string name = fmt::format("app.quorvane.desktop/data-folder/{:x}:{:x}",
                                       static_cast<unsigned long long>(info.st_dev),
                                       static_cast<unsigned long long>(info.st_ino));
  FolderAddress folder;
  folder.address.sun_family = AF_UNIX;
  // A leading NUL byte puts the name in the abstract namespace.
  std::memcpy(folder.address.sun_path + 1, name.data(), name.size());
  folder.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return folder;
}

// Closes the descriptor when the scope ends.
struct Descriptor {
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

// Whether the process at the other end of a connected socket runs as this process's user.
bool peer_is_same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

}  // namespace

DataFolderClaim::DataFolderClaim(DataFolderClaim&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DataFolderClaim::~DataFolderClaim() {
  if (fd_ >= 0) ::close(fd_);
}

bool DataFolderClaim::take_present_requests() {
  bool present = false;
  // A bounded round, so that a flood of requests cannot hold up the window's loop.
  for (int taken = 0; taken < kRequestsPerRound; ++taken) {
    const int caller = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (caller < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    const Descriptor connection(caller);
    if (!peer_is_same_user(caller)) continue;
    present = true;
    // The caller may have stopped waiting; that must not end this process with SIGPIPE.
    const char done = '1';
    (void)::send(caller, &done, 1, MSG_NOSIGNAL);
  }
  return present;
}

std::expected<DataFolderClaim, ClaimFailure> claim_data_folder(
    const std::filesystem::path& data_dir) {
  auto folder = folder_address(data_dir);
  if (!folder) return std::unexpected(ClaimFailure{false, std::move(folder.error())});
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected(ClaimFailure{false, support::system_error_text(errno)});
  DataFolderClaim claim(fd);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&folder->address), folder->length) != 0) {
    if (errno == EADDRINUSE) {
      return std::unexpected(ClaimFailure{
          true,
          fmt::format("data folder {} is in use by another Quorvane window", data_dir.string())});
    }
    return std::unexpected(ClaimFailure{false, support::system_error_text(errno)});
  }
  if (::listen(fd, kRequestBacklog) != 0) {
    return std::unexpected(ClaimFailure{false, support::system_error_text(errno)});
  }
  return claim;
}

std::expected<void, std::string> ask_holder_to_present(const std::filesystem::path& data_dir,
                                                       std::chrono::milliseconds patience) {
  auto folder = folder_address(data_dir);
  if (!folder) return std::unexpected(std::move(folder.error()));
  // Not blocking: a holder whose queue is full is not waited for beyond the patience.
  const Descriptor caller(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (caller.fd < 0) return std::unexpected(support::system_error_text(errno));
  if (::connect(caller.fd, reinterpret_cast<const sockaddr*>(&folder->address), folder->length) !=
      0) {
    return std::unexpected(support::system_error_text(errno));
  }
  // Whoever holds the name under another user is neither asked nor waited for.
  if (!peer_is_same_user(caller.fd)) {
    return std::unexpected(std::string("the folder is held by a process of another user"));
  }
  pollfd answer{.fd = caller.fd, .events = POLLIN, .revents = 0};
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(
        deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{}));
    const int ready =
        ::poll(&answer, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready > 0) break;
    if (ready == 0 && left.count() == 0) {
      return std::unexpected(std::string("the window did not answer in time"));
    }
    if (ready < 0 && errno != EINTR) return std::unexpected(support::system_error_text(errno));
  }
  char done = 0;
  if (::recv(caller.fd, &done, 1, 0) != 1) {
    return std::unexpected(std::string("the window went without answering"));
  }
  return {};
}

}  // namespace quorvane::app
