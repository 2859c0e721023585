// The claim is a locked file and a listening socket named after the data folder's device and
// inode, so it follows the folder under any spelling of its path and needs no file in the data
// folder itself (which stays untouched until the first save; a lock on the folder would also
// stand in the way of the application's own saves, which lock it for their duration). Both live
// in a folder that only this user can enter: a name in a place that others can write, as a name
// in the abstract socket namespace is, could be taken first by another user's process, and the
// owner's window would then never start.
//
// The lock decides who holds the folder and goes with its process, however that ends. The
// socket file it guards may outlive a crash; the next holder replaces it under the lock, so two
// starts can never both take the folder. The same socket listens, so a later start can connect
// to ask for the window; the holder still asks the kernel who connected and serves only its own
// user, and a connection carries no data: the holder's one-byte answer only tells the caller
// that the window has been asked to come to the front.
#include "instance.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "folders.hpp"

namespace quorvane::app {
namespace {

constexpr std::string_view kMeetingFolderName = "app.quorvane.desktop-windows";
// Requests waiting beyond this many are left for the next round of the window's loop.
constexpr int kRequestsPerRound = 16;
constexpr int kRequestBacklog = 8;
// A window that leaves removes its lock file; a start that locked the removed file tries again.
constexpr int kLockAttempts = 8;

// Closes the descriptor when the scope ends, unless it is handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct OpenFolder {
  Descriptor fd;
  std::filesystem::path path;
};

// The system's description of errno, as the engine words the file errors it reports.
std::string system_text() { return std::generic_category().message(errno); }

// Why the folder open at `fd` is not this user's alone, or none.
std::optional<std::string> not_private(int fd, const std::filesystem::path& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return fmt::format("cannot inspect {}: {}", path.string(), system_text());
  if (info.st_uid != ::geteuid() || (info.st_mode & 0777) != 0700) {
    return fmt::format(
        "the folder {} is not private to this user: it belongs to user {} and has mode {:04o}",
        path.string(), static_cast<unsigned long>(info.st_uid),
        static_cast<unsigned>(info.st_mode & 07777));
  }
  return std::nullopt;
}

// A runtime folder as the desktop's session makes it: absolute, this user's, mode 0700. Anything
// else is passed over; the next place is tried.
std::optional<OpenFolder> private_runtime_folder(const std::filesystem::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  OpenFolder folder{Descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), path};
  if (folder.fd.get() < 0 || not_private(folder.fd.get(), path)) return std::nullopt;
  return folder;
}

// Creates the folder and its missing parents, each only for this user.
void make_folders(const std::filesystem::path& path) {
  if (path.empty() || path == path.root_path()) return;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return;
  make_folders(path.parent_path());
  (void)::mkdir(path.c_str(), 0700);
}

// The cache folder, created when missing; the meeting folder inside it is what must be private.
std::expected<OpenFolder, std::string> cache_folder(const MeetingInputs& inputs) {
  std::filesystem::path path;
  if (inputs.xdg_cache_home && std::filesystem::path(*inputs.xdg_cache_home).is_absolute()) {
    path = *inputs.xdg_cache_home;
  } else if (inputs.home) {
    path = *inputs.home / ".cache";
  } else {
    return std::unexpected(
        std::string("no folder for this user's windows: there is no home folder"));
  }
  make_folders(path);
  OpenFolder folder{Descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), path};
  if (folder.fd.get() < 0) {
    return std::unexpected(fmt::format("cannot open {}: {}", path.string(), system_text()));
  }
  return folder;
}

std::expected<OpenFolder, std::string> open_meeting_folder(const MeetingInputs& inputs) {
  std::optional<OpenFolder> base;
  if (inputs.xdg_runtime_dir) base = private_runtime_folder(*inputs.xdg_runtime_dir);
  if (!base && !inputs.user_runtime_dir.empty())
    base = private_runtime_folder(inputs.user_runtime_dir);
  if (!base) {
    auto cache = cache_folder(inputs);
    if (!cache) return std::unexpected(std::move(cache.error()));
    base = std::move(*cache);
  }
  const std::string name(kMeetingFolderName);
  OpenFolder folder{Descriptor(), base->path / name};
  const bool created = ::mkdirat(base->fd.get(), name.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) {
    return std::unexpected(
        fmt::format("cannot create {}: {}", folder.path.string(), system_text()));
  }
  // Not through a link: whoever could plant one would choose where the claim is made.
  folder.fd = Descriptor(
      ::openat(base->fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.fd.get() < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      return std::unexpected(
          fmt::format("{} is not a folder but a link or a file", folder.path.string()));
    }
    return std::unexpected(fmt::format("cannot open {}: {}", folder.path.string(), system_text()));
  }
  // The process's umask may have taken more than the bits for others.
  if (created) (void)::fchmod(folder.fd.get(), 0700);
  if (auto problem = not_private(folder.fd.get(), folder.path))
    return std::unexpected(std::move(*problem));
  return folder;
}

// The data folder's device and inode in hexadecimal, "803-1a2b": one name for every spelling of
// its path.
std::expected<std::string, std::string> folder_key(const std::filesystem::path& data_dir) {
  struct stat info {};
  if (::stat(data_dir.empty() ? "." : data_dir.c_str(), &info) != 0)
    return std::unexpected(system_text());
  return fmt::format("{:x}-{:x}", static_cast<unsigned long long>(info.st_dev),
                     static_cast<unsigned long long>(info.st_ino));
}

std::string socket_name(std::string_view key) { return fmt::format("{}.socket", key); }
std::string lock_name(std::string_view key) { return fmt::format("{}.lock", key); }

struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// The socket's address: its path, or when that is too long for an address the same file
// reached through this process's descriptor of the folder.
SocketAddress socket_address(const OpenFolder& folder, std::string_view key) {
  const std::string name = socket_name(key);
  std::string path = (folder.path / name).string();
  SocketAddress socket;
  if (path.size() >= sizeof socket.address.sun_path) {
    path = fmt::format("/proc/self/fd/{}/{}", folder.fd.get(), name);
  }
  socket.address.sun_family = AF_UNIX;
  std::memcpy(socket.address.sun_path, path.c_str(), path.size() + 1);
  socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return socket;
}

std::string in_use_text(const std::filesystem::path& data_dir) {
  return fmt::format("data folder {} is in use by another Quorvane window", data_dir.string());
}

// Locks key.lock in the meeting folder; another window's lock means the folder is in use.
std::expected<Descriptor, ClaimFailure> take_lock(int folder, std::string_view key,
                                                  const std::filesystem::path& data_dir) {
  const std::string name = lock_name(key);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    Descriptor lock(
        ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.get() < 0) return std::unexpected(ClaimFailure{false, system_text()});
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return std::unexpected(ClaimFailure{true, in_use_text(data_dir)});
      return std::unexpected(ClaimFailure{false, system_text()});
    }
    // A window that was leaving may have removed the file between its opening and its locking
    // here; a lock on a removed file would keep nobody out.
    struct stat locked {
    }, named{};
    if (::fstat(lock.get(), &locked) == 0 &&
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
      return lock;
    }
  }
  return std::unexpected(ClaimFailure{true, in_use_text(data_dir)});
}

// The process at the other end of a connected socket.
std::optional<ucred> peer_of(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
    return std::nullopt;
  }
  return peer;
}

bool peer_is_same_user(int fd) {
  const auto peer = peer_of(fd);
  return peer && peer->uid == ::geteuid();
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

MeetingInputs meeting_inputs_from_process() {
  MeetingInputs inputs;
  inputs.xdg_runtime_dir = environment_value("XDG_RUNTIME_DIR");
  inputs.user_runtime_dir = fmt::format("/run/user/{}", static_cast<unsigned long>(::geteuid()));
  inputs.xdg_cache_home = environment_value("XDG_CACHE_HOME");
  inputs.home = home_folder(folder_inputs_from_process());
  return inputs;
}

std::expected<std::filesystem::path, std::string> meeting_folder(const MeetingInputs& inputs) {
  auto folder = open_meeting_folder(inputs);
  if (!folder) return std::unexpected(std::move(folder.error()));
  return std::move(folder->path);
}

DataFolderClaim::DataFolderClaim(DataFolderClaim&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      lock_(std::exchange(other.lock_, -1)),
      socket_(std::exchange(other.socket_, -1)),
      key_(std::move(other.key_)) {}

DataFolderClaim::~DataFolderClaim() {
  if (folder_ < 0) return;
  // Both names go while the lock is still held, so that no later start finds them half gone.
  if (socket_ >= 0) {
    (void)::unlinkat(folder_, socket_name(key_).c_str(), 0);
    ::close(socket_);
  }
  (void)::unlinkat(folder_, lock_name(key_).c_str(), 0);
  ::close(lock_);
  ::close(folder_);
}

bool DataFolderClaim::take_present_requests() {
  bool present = false;
  // A bounded round, so that a flood of requests cannot hold up the window's loop.
  for (int taken = 0; taken < kRequestsPerRound; ++taken) {
    const int caller = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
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
    const std::filesystem::path& data_dir, const MeetingInputs& inputs) {
  auto key = folder_key(data_dir);
  if (!key) return std::unexpected(ClaimFailure{false, std::move(key.error())});
  auto folder = open_meeting_folder(inputs);
  if (!folder) return std::unexpected(ClaimFailure{false, std::move(folder.error())});
  auto lock = take_lock(folder->fd.get(), *key, data_dir);
  if (!lock) return std::unexpected(std::move(lock.error()));
  const SocketAddress address = socket_address(*folder, *key);
  DataFolderClaim claim(folder->fd.release(), lock->release(), *key);
  // A socket file left by a window that ended without removing it: under the lock, nobody
  // listens there any more.
  if (::unlinkat(claim.folder_, socket_name(*key).c_str(), 0) != 0 && errno != ENOENT) {
    return std::unexpected(ClaimFailure{false, system_text()});
  }
  claim.socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (claim.socket_ < 0) return std::unexpected(ClaimFailure{false, system_text()});
  if (::bind(claim.socket_, reinterpret_cast<const sockaddr*>(&address.address), address.length) !=
          0 ||
      ::listen(claim.socket_, kRequestBacklog) != 0) {
    return std::unexpected(ClaimFailure{false, system_text()});
  }
  return claim;
}

std::expected<void, std::string> ask_holder_to_present(const std::filesystem::path& data_dir,
                                                       std::chrono::milliseconds patience,
                                                       const MeetingInputs& inputs) {
  auto key = folder_key(data_dir);
  if (!key) return std::unexpected(std::move(key.error()));
  auto folder = open_meeting_folder(inputs);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const SocketAddress address = socket_address(*folder, *key);
  // Not blocking: a holder whose queue is full is not waited for beyond the patience.
  const Descriptor caller(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (caller.get() < 0) return std::unexpected(system_text());
  if (::connect(caller.get(), reinterpret_cast<const sockaddr*>(&address.address),
                address.length) != 0) {
    return std::unexpected(system_text());
  }
  // Only this user can make a name in the meeting folder, but a process of another user (root)
  // could still have; it is neither asked nor waited for.
  if (const auto peer = peer_of(caller.get()); !peer || peer->uid != ::geteuid()) {
    if (!peer) return std::unexpected(system_text());
    return std::unexpected(fmt::format("the folder is held by process {} of user {}",
                                       static_cast<long>(peer->pid),
                                       static_cast<unsigned long>(peer->uid)));
  }
  pollfd answer{.fd = caller.get(), .events = POLLIN, .revents = 0};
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
    if (ready < 0 && errno != EINTR) return std::unexpected(system_text());
  }
  char done = 0;
  if (::recv(caller.get(), &done, 1, 0) != 1) {
    return std::unexpected(std::string("the window went without answering"));
  }
  return {};
}

}  // namespace quorvane::app
