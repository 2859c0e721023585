// One window per data folder: where the claim is made, who can stand in its way, and how a later
// start on a folder in use asks the window that holds it to come to the front.
#include "instance.hpp"

#include <fmt/format.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

#include "temp_folder.hpp"

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

// A private runtime folder and a home of their own, so that no test meets the machine's.
struct Meeting {
  Meeting() {
    fs::create_directories(root.path() / "run");
    fs::permissions(root.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(root.path() / "home");
    inputs.xdg_runtime_dir = (root.path() / "run").string();
    inputs.home = root.path() / "home";
  }
  fs::path data(std::string_view name = "data") const {
    fs::create_directories(root.path() / name);
    return root.path() / name;
  }
  test_support::TempFolder root{"quorvane-instance"};
  MeetingInputs inputs;
};

// Waits until a request is waiting for the holder, as the window's loop does.
bool request_arrives(const DataFolderClaim& claim) {
  pollfd waiting{.fd = claim.request_descriptor(), .events = POLLIN, .revents = 0};
  return ::poll(&waiting, 1, 5000) == 1;
}

std::string folder_key(const fs::path& folder) {
  struct stat info {};
  EXPECT_EQ(::stat(folder.c_str(), &info), 0);
  return fmt::format("{:x}-{:x}", static_cast<unsigned long long>(info.st_dev),
                     static_cast<unsigned long long>(info.st_ino));
}

// Binds a listening socket at `address` (a leading NUL byte makes it abstract); -1 when refused.
int listen_at(std::string_view address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  std::memcpy(name.sun_path, address.data(), address.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() +
                                             (address.starts_with('\0') ? 0 : 1));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&name), length) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

fs::perms mode_of(const fs::path& path) {
  return fs::symlink_status(path).permissions() & fs::perms::mask;
}

TEST(MeetingFolder, IsPrivateAndInTheFirstPrivatePlace) {
  Meeting meeting;
  const fs::path& root = meeting.root.path();
  fs::create_directories(root / "open");
  fs::permissions(root / "open", fs::perms::all, fs::perm_options::replace);
  struct Case {
    std::optional<std::string> runtime;
    fs::path user_runtime;
    std::optional<std::string> cache;
    fs::path expected_base;
  };
  const Case cases[] = {
      {(root / "run").string(), root / "open", std::nullopt, root / "run"},
      // A runtime folder that others may enter, or given as a relative path, is passed over.
      {(root / "open").string(), root / "run", std::nullopt, root / "run"},
      {"run", {}, std::nullopt, root / "home" / ".cache"},
      {std::nullopt, root / "open", std::nullopt, root / "home" / ".cache"},
      {std::nullopt, root / "missing", (root / "cache").string(), root / "cache"},
      {std::nullopt, {}, "cache", root / "home" / ".cache"},
  };
  for (const Case& c : cases) {
    MeetingInputs inputs{c.runtime, c.user_runtime, c.cache, root / "home"};
    const auto folder = meeting_folder(inputs);
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_EQ(*folder, c.expected_base / "app.quorvane.desktop-windows");
    EXPECT_EQ(mode_of(*folder), fs::perms::owner_all) << *folder;
  }
  const auto homeless = meeting_folder(MeetingInputs{});
  ASSERT_FALSE(homeless.has_value());
  EXPECT_EQ(homeless.error(), "no folder for this user's windows: there is no home folder");
}

// Whoever could put something in the meeting folder's place would decide who holds the data
// folder; the start stops and says what stands there.
TEST(MeetingFolder, OneThatIsNotPrivateIsRefusedWithWhatItIs) {
  Meeting meeting;
  const fs::path place = meeting.root.path() / "run" / "app.quorvane.desktop-windows";
  const auto refusal = [&] {
    const auto folder = meeting_folder(meeting.inputs);
    EXPECT_FALSE(folder.has_value());
    return folder.has_value() ? std::string() : folder.error();
  };

  fs::create_directories(meeting.root.path() / "elsewhere");
  fs::permissions(meeting.root.path() / "elsewhere", fs::perms::owner_all,
                  fs::perm_options::replace);
  fs::create_directory_symlink(meeting.root.path() / "elsewhere", place);
  EXPECT_EQ(refusal(), place.string() + " is not a folder but a link or a file");
  fs::remove(place);

  fs::create_directory(place);
  fs::permissions(place,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  EXPECT_EQ(refusal(), fmt::format("the folder {} is not private to this user: it belongs to "
                                   "user {} and has mode 0755",
                                   place.string(), ::geteuid()));

  if (::geteuid() == 0) {
    fs::permissions(place, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::chown(place.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(refusal(), fmt::format("the folder {} is not private to this user: it belongs to "
                                     "user 65534 and has mode 0700",
                                     place.string()));
  }
}

// A second window of the same user, in this process or another, is kept out with the line the
// README promises; once the first goes it leaves nothing behind and the folder is free again.
TEST(DataFolderClaim, KeepsTheSameUsersSecondWindowOut) {
  Meeting meeting;
  const fs::path data = meeting.data();
  const fs::path place = *meeting_folder(meeting.inputs);
  {
    auto first = claim_data_folder(data, meeting.inputs);
    ASSERT_TRUE(first.has_value()) << first.error().text;
    auto second = claim_data_folder(data / ".", meeting.inputs);
    ASSERT_FALSE(second.has_value());
    EXPECT_TRUE(second.error().in_use);
    EXPECT_EQ(second.error().text,
              "data folder " + (data / ".").string() + " is in use by another Quorvane window");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto claim = claim_data_folder(data, meeting.inputs);
      ::_exit(!claim && claim.error().in_use ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process is kept out";
    EXPECT_TRUE(claim_data_folder(meeting.data("other"), meeting.inputs).has_value());
  }
  EXPECT_TRUE(fs::is_empty(place));
  EXPECT_TRUE(fs::is_empty(data));
  EXPECT_TRUE(claim_data_folder(data, meeting.inputs).has_value());
  auto missing = claim_data_folder(meeting.root.path() / "missing", meeting.inputs);
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(missing.error().in_use);
}

// A window that crashed leaves its socket file and lock file behind; the next start takes the
// folder, listens in the socket's place and answers a later start.
TEST(DataFolderClaim, TakesTheFolderFromAWindowThatCrashed) {
  Meeting meeting;
  const fs::path data = meeting.data();
  const fs::path place = *meeting_folder(meeting.inputs);
  const std::string key = folder_key(data);
  const int stale = listen_at((place / (key + ".socket")).string());
  ASSERT_GE(stale, 0);
  ::close(stale);
  std::ofstream(place / (key + ".lock")).put('x');
  ASSERT_TRUE(fs::is_socket(place / (key + ".socket")));
  EXPECT_FALSE(ask_holder_to_present(data, 1s, meeting.inputs).has_value()) << "nobody listens";

  auto claim = claim_data_folder(data, meeting.inputs);
  ASSERT_TRUE(claim.has_value()) << claim.error().text;
  auto asked = std::async(std::launch::async,
                          [&] { return ask_holder_to_present(data, 5s, meeting.inputs); });
  ASSERT_TRUE(request_arrives(*claim));
  EXPECT_TRUE(claim->take_present_requests());
  const auto answer = asked.get();
  EXPECT_TRUE(answer.has_value()) << answer.error();
}

// Another user can neither take the folder's name first nor squat where the claim is made: the
// old name in the abstract namespace is anyone's to bind, and a runtime folder that others may
// write is passed over.
TEST(DataFolderClaim, AnotherUserCannotKeepTheOwnerOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  Meeting meeting;
  const fs::path data = meeting.data();
  const fs::path shared = meeting.root.path() / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all, fs::perm_options::replace);
  fs::permissions(meeting.root.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::replace);
  meeting.inputs.xdg_runtime_dir = shared.string();
  meeting.inputs.user_runtime_dir.clear();
  struct stat info {};
  ASSERT_EQ(::stat(data.c_str(), &info), 0);
  const std::string old_name = fmt::format("app.quorvane.desktop/data-folder/{:x}:{:x}",
                                           static_cast<unsigned long long>(info.st_dev),
                                           static_cast<unsigned long long>(info.st_ino));
  const std::string key = folder_key(data);

  int ready[2];
  int hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(hold[1]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ::_exit(3);
    }
    char taken = 0;
    if (listen_at(std::string(1, '\0') + old_name) >= 0) taken |= 1;
    // Whatever the claim could be made in: the world-writable folder, and the owner's own.
    for (const fs::path& base :
         {shared, meeting.root.path() / "home" / ".cache", meeting.root.path() / "run"}) {
      const fs::path place = base / "app.quorvane.desktop-windows";
      ::mkdir(base.c_str(), 0777);
      ::mkdir(place.c_str(), 0700);
      if (listen_at((place / (key + ".socket")).string()) >= 0) taken |= 2;
      std::ofstream(place / (key + ".lock")).put('x');
    }
    (void)::write(ready[1], &taken, 1);
    char end = 0;
    (void)::read(hold[0], &end, 1);  // holds every name until the owner has started
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  char taken = 0;
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  EXPECT_EQ(taken, 3) << "the squatter took the old name and a place in the shared folder";

  {
    auto claim = claim_data_folder(data, meeting.inputs);
    ASSERT_TRUE(claim.has_value()) << claim.error().text;
    EXPECT_EQ(*meeting_folder(meeting.inputs),
              meeting.root.path() / "home" / ".cache" / "app.quorvane.desktop-windows");
    auto second = claim_data_folder(data, meeting.inputs);
    ASSERT_FALSE(second.has_value());
    EXPECT_TRUE(second.error().in_use);
    auto asked = std::async(std::launch::async,
                            [&] { return ask_holder_to_present(data, 5s, meeting.inputs); });
    ASSERT_TRUE(request_arrives(*claim));
    EXPECT_TRUE(claim->take_present_requests());
    EXPECT_TRUE(asked.get().has_value());
  }
  ::close(hold[1]);
  ::close(ready[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PresentRequest, TheHolderAnswersALaterStartOnTheSameFolder) {
  Meeting meeting;
  const fs::path data = meeting.data();
  auto claim = claim_data_folder(data, meeting.inputs);
  ASSERT_TRUE(claim.has_value()) << claim.error().text;
  EXPECT_FALSE(claim->take_present_requests()) << "no request, and no wait for one";

  // Any spelling of the folder's path reaches the holder.
  auto asked = std::async(std::launch::async, [&] {
    return ask_holder_to_present(meeting.root.path() / "." / "data", 5s, meeting.inputs);
  });
  ASSERT_TRUE(request_arrives(*claim));
  EXPECT_TRUE(claim->take_present_requests());
  const auto answer = asked.get();
  EXPECT_TRUE(answer.has_value()) << answer.error();
  EXPECT_FALSE(claim->take_present_requests());
  EXPECT_TRUE(fs::is_empty(data));
}

TEST(PresentRequest, NoHolderMeansNoAnswer) {
  Meeting meeting;
  const fs::path data = meeting.data();
  EXPECT_FALSE(ask_holder_to_present(data, 1s, meeting.inputs).has_value());
  EXPECT_FALSE(
      ask_holder_to_present(meeting.root.path() / "missing", 1s, meeting.inputs).has_value());
  {
    auto claim = claim_data_folder(data, meeting.inputs);
    ASSERT_TRUE(claim.has_value());
  }
  EXPECT_FALSE(ask_holder_to_present(data, 1s, meeting.inputs).has_value()) << "the claim has gone";
}

// A start that stopped waiting still gets its window, and answering it does not end the holder.
TEST(PresentRequest, ACallerThatGaveUpDoesNoHarm) {
  Meeting meeting;
  const fs::path data = meeting.data();
  auto claim = claim_data_folder(data, meeting.inputs);
  ASSERT_TRUE(claim.has_value());
  const auto answer = ask_holder_to_present(data, 0ms, meeting.inputs);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "the window did not answer in time");
  EXPECT_TRUE(claim->take_present_requests());
  EXPECT_FALSE(claim->take_present_requests());
}

// Only the holder's own user may bring its window up: another user's process cannot even reach
// the holder, and would not be served if it did.
TEST(PresentRequest, AnotherUsersProcessIsNotServed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  Meeting meeting;
  const fs::path data = meeting.data();
  fs::permissions(meeting.root.path(), fs::perms::owner_all | fs::perms::others_exec,
                  fs::perm_options::replace);
  auto claim = claim_data_folder(data, meeting.inputs);
  ASSERT_TRUE(claim.has_value());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ::_exit(3);
    }
    ::_exit(ask_holder_to_present(data, 5s, meeting.inputs).has_value() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the other user's process is told nothing";
  EXPECT_FALSE(claim->take_present_requests());
}

}  // namespace
}  // namespace quorvane::app
