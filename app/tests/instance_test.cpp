// A later start on a data folder in use asks the window that holds it to come to the front.
#include "instance.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "temp_folder.hpp"

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;

// Waits until a request is waiting for the holder, as the window's loop does.
bool request_arrives(const DataFolderClaim& claim) {
  pollfd waiting{.fd = claim.request_descriptor(), .events = POLLIN, .revents = 0};
  return ::poll(&waiting, 1, 5000) == 1;
}

TEST(PresentRequest, TheHolderAnswersALaterStartOnTheSameFolder) {
  test_support::TempFolder root("quorvane-present");
  std::filesystem::create_directories(root.path() / "data");
  auto claim = claim_data_folder(root.path() / "data");
  ASSERT_TRUE(claim.has_value()) << claim.error().text;
  EXPECT_FALSE(claim->take_present_requests()) << "no request, and no wait for one";

  // Any spelling of the folder's path reaches the holder.
  auto asked = std::async(std::launch::async,
                          [&] { return ask_holder_to_present(root.path() / "." / "data", 5s); });
  ASSERT_TRUE(request_arrives(*claim));
  EXPECT_TRUE(claim->take_present_requests());
  const auto answer = asked.get();
  EXPECT_TRUE(answer.has_value()) << answer.error();
  EXPECT_FALSE(claim->take_present_requests());
  EXPECT_TRUE(std::filesystem::is_empty(root.path() / "data"));
}

TEST(PresentRequest, NoHolderMeansNoAnswer) {
  test_support::TempFolder root("quorvane-present");
  EXPECT_FALSE(ask_holder_to_present(root.path(), 1s).has_value());
  EXPECT_FALSE(ask_holder_to_present(root.path() / "missing", 1s).has_value());
  {
    auto claim = claim_data_folder(root.path());
    ASSERT_TRUE(claim.has_value());
  }
  EXPECT_FALSE(ask_holder_to_present(root.path(), 1s).has_value()) << "the claim has gone";
}

// A start that stopped waiting still gets its window, and answering it does not end the holder.
TEST(PresentRequest, ACallerThatGaveUpDoesNoHarm) {
  test_support::TempFolder root("quorvane-present");
  auto claim = claim_data_folder(root.path());
  ASSERT_TRUE(claim.has_value());
  const auto answer = ask_holder_to_present(root.path(), 0ms);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "the window did not answer in time");
  EXPECT_TRUE(claim->take_present_requests());
  EXPECT_FALSE(claim->take_present_requests());
}

// The name is open to every local process; only the holder's own user may bring its window up.
TEST(PresentRequest, AnotherUsersProcessIsNotServed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  test_support::TempFolder root("quorvane-present");
  auto claim = claim_data_folder(root.path());
  ASSERT_TRUE(claim.has_value());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t nobody = 65534;
    if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0) {
      ::_exit(3);
    }
    ::_exit(ask_holder_to_present(root.path(), 5s).has_value() ? 0 : 1);
  }
  ASSERT_TRUE(request_arrives(*claim));
  EXPECT_FALSE(claim->take_present_requests());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the other user's process is told nothing";
}

}  // namespace
}  // namespace quorvane::app
