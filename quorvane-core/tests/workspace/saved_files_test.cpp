// What the host writes and where: only regular files are written (a FIFO never holds a writer),
// a linked workspace.json stays linked, a saved workspace always loads again, and the data
// folder and workspace file are private to their owner.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stop_token>
#include <thread>

#include "api/host_commands.hpp"
#include "support/budget.hpp"
#include "support/fileio.hpp"
#include "fifo_guard.hpp"
#include "temp_folder.hpp"
#include "workspace/host.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::workspace {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

using test_support::FifoHangGuard;

// The process's umask for as long as the object lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

class SavedFiles : public ::testing::Test {
 protected:
  std::expected<Json, std::string> run(std::string_view name, const Json& args = nullptr) {
    return api::call_host_command(data_, output_, name, args);
  }
  std::expected<Json, std::string> save(const Workspace& workspace) {
    return run("saveWorkspace", Json{{"workspace", workspace_to_value(workspace)}});
  }
  fs::path workspace_path() const { return data_ / "workspace.json"; }

  test_support::TempFolder folder_{"quorvane-saved"};
  const fs::path root_ = folder_.path();
  const fs::path data_ = root_ / "data";
  const fs::path output_ = root_ / "out";
};

// Every command that writes a named file refuses a FIFO, whether or not anything reads it, and a
// device, at once and before a byte goes out.
TEST_F(SavedFiles, WritesRefuseWhatIsNotARegularFile) {
  const fs::path unread = root_ / "unread";
  const fs::path read_pipe = root_ / "read";
  ASSERT_EQ(::mkfifo(unread.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(read_pipe.c_str(), 0600), 0);
  const FifoHangGuard guard_unread(unread), guard_read(read_pipe);
  const int reader = ::open(read_pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const fs::path& path : {unread, read_pipe, fs::path("/dev/null")}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(run("writeText", Json{{"path", path.string()}, {"text", "x"}}).error(),
              "cannot write " + path.string() + ": not a regular file");
  }
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "a byte reached the FIFO";
  ::close(reader);

  // Beneath a chosen folder, for the batch writers.
  const Json files = Json::array({Json{{"path", "unread"}, {"text", "x"}}});
  EXPECT_EQ(run("writeFiles", Json{{"folder", root_.string()}, {"files", files}}).error(),
            "cannot write " + unread.string() + ": not a regular file");
  Json message = {{"environment", "E"},
                  {"user", "U"},
                  {"account", "B/1"},
                  {"id", 1},
                  {"date", "2026-10-12"},
                  {"mt", "MT900"},
                  {"template", "T"},
                  {"path", "unread"},
                  {"fin", "x"}};
  EXPECT_EQ(
      run("writeGenerated", Json{{"folder", root_.string()}, {"messages", Json::array({message})}})
          .error(),
      "cannot write to " + root_.string() + ": not a regular file");

  // A regular file is still written over, its old text gone.
  const fs::path plain = root_ / "plain.csv";
  write(plain, "a much longer old text");
  ASSERT_TRUE(run("writeText", Json{{"path", plain.string()}, {"text", "new"}}).has_value());
  EXPECT_EQ(read(plain), "new");
}

// The save replaces the file a linked workspace.json leads to, from a temporary file beside it,
// and the link stays; loading reads through it.
TEST_F(SavedFiles, ASaveWritesThroughALinkedWorkspaceFile) {
  const fs::path shared = root_ / "synced";
  struct Case {
    std::string name;
    fs::path link_text;  // what the link holds
    fs::path target;
  };
  const Case cases[] = {
      {"relative", fs::path("..") / "synced" / "mine.json", shared / "mine.json"},
      {"absolute", shared / "abs.json", shared / "abs.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data_);
    fs::create_directories(data_);
    write(c.target, workspace_to_pretty_json(Workspace{}));
    fs::create_symlink(c.link_text, workspace_path());

    Workspace workspace = sample_workspace();
    workspace.format = 3;
    ASSERT_TRUE(save(workspace).has_value());
    EXPECT_TRUE(fs::is_symlink(workspace_path()));
    EXPECT_EQ(fs::read_symlink(workspace_path()), c.link_text);
    EXPECT_EQ(read(c.target), workspace_to_pretty_json(workspace));
    EXPECT_EQ(mode_of(c.target), 0600u);
    EXPECT_EQ(names_in(data_), std::set<std::string>{"workspace.json"});
    auto loaded = run("loadWorkspace");
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(loaded->at("workspace"), workspace_to_value(workspace));
  }
  // No temporary file is left beside the targets.
  EXPECT_EQ(names_in(shared), (std::set<std::string>{"abs.json", "mine.json"}));
}

// A link whose target is missing (an unmounted share) stops the start with the reason instead
// of starting on the sample, and nothing replaces the link. A link that is no way to a file
// (a loop) fails as well.
TEST_F(SavedFiles, ALinkToNothingStopsTheLoad) {
  fs::create_directories(data_);
  const fs::path missing = root_ / "unmounted" / "workspace.json";
  fs::create_symlink(missing, workspace_path());
  EXPECT_EQ(run("loadWorkspace").error(),
            "cannot read " + workspace_path().string() + ": it is a symbolic link to " +
                missing.string() +
                ", which does not exist; connect or restore that file, or remove the link to "
                "start afresh");
  // The save writes nowhere it cannot: the link stays, its target's folder is not made.
  EXPECT_FALSE(save(Workspace{}).has_value());
  EXPECT_TRUE(fs::is_symlink(workspace_path()));
  EXPECT_FALSE(fs::exists(missing.parent_path()));

  fs::remove(workspace_path());
  fs::create_symlink("workspace.json", workspace_path());
  EXPECT_EQ(run("loadWorkspace").error(),
            "cannot read " + workspace_path().string() + ": Too many levels of symbolic links");
  EXPECT_EQ(save(Workspace{}).error(), "Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(workspace_path()));
}

// The save never replaces what is not a regular file where the workspace file belongs.
TEST_F(SavedFiles, ASaveRefusesAWorkspaceFileThatIsNoRegularFile) {
  fs::create_directories(data_);
  ASSERT_EQ(::mkfifo(workspace_path().c_str(), 0600), 0);
  EXPECT_EQ(save(Workspace{}).error(), "not a regular file");
  fs::remove(workspace_path());
  fs::create_directory(workspace_path());
  EXPECT_EQ(save(Workspace{}).error(), "Is a directory");
  EXPECT_EQ(names_in(data_), std::set<std::string>{"workspace.json"});
}

// The compact size found from the pretty text is that of the value the window receives, escapes
// and all; the quick path of the save's bound rests on it.
TEST_F(SavedFiles, TheCompactSizeIsThatOfTheValue) {
  Workspace odd = sample_workspace();
  odd.environments[0].name = "quote \" back \\ tab \t nl \n ctl \x01 caf\xC3\xA9 : , { } [ ]  two";
  odd.templates[0].name = "";
  for (const Workspace& workspace : {Workspace{}, sample_workspace(), odd}) {
    const std::string pretty = workspace_to_pretty_json(workspace);
    EXPECT_EQ(compact_json_size(pretty),
              support::json_text_size(workspace_to_value(workspace), UINT64_MAX));
  }
}

// A save never writes a file that the load refuses: at the edge of each bound both take the
// workspace, one byte below it both refuse it, and the refused save leaves the old file.
TEST_F(SavedFiles, SaveAndLoadAgreeAtTheEdgesOfTheBounds) {
  const Workspace workspace = sample_workspace();
  const Workspace older = Workspace{};
  const std::string pretty = workspace_to_pretty_json(workspace);
  const std::uint64_t file = pretty.size();
  const std::uint64_t json = compact_json_size(pretty);
  ASSERT_LT(json, file);

  struct Case {
    std::string name;
    WorkspaceBounds bounds;
    std::string save_error;  // empty: saved
    std::string load_error;  // empty: loaded
    std::string opened_error;
    std::string load_warning;  // how the warning of a load that kept the file aside begins
  };
  const std::string path = workspace_path().string();
  const Case cases[] = {
      {"both at the edge", {file, json}, "", ""},
      {"file one byte short",
       {file - 1, json},
       "the workspace is too large to save: its file would take " + std::to_string(file) +
           " bytes, and a workspace file may take at most " + std::to_string(file - 1) + " bytes",
       "",
       "cannot read " + path + ": the file is larger than " + std::to_string(file - 1) + " bytes",
       "the saved workspace could not be read (the file is larger than " +
           std::to_string(file - 1) + " bytes); it was kept as workspace.json."},
      {"JSON one byte short",
       {file, json - 1},
       "the workspace is too large to save: it would take " + std::to_string(json) +
           " bytes as JSON, and a workspace may take at most " + std::to_string(json - 1) +
           " bytes to be loaded again",
       "cannot read " + path + ": the workspace takes more than the " + std::to_string(json - 1) +
           " bytes of JSON that can be loaded",
       "cannot read " + path + ": the workspace takes more than the " + std::to_string(json - 1) +
           " bytes of JSON that can be loaded",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(save_workspace(data_, older).has_value());
    auto saved = save_workspace(data_, workspace, c.bounds);
    if (c.save_error.empty()) {
      ASSERT_TRUE(saved.has_value()) << saved.error();
    } else {
      EXPECT_EQ(saved.error(), c.save_error);
      EXPECT_EQ(read(workspace_path()), workspace_to_pretty_json(older));
      // What a save of another program might have left: the load says why it cannot.
      ASSERT_TRUE(save_workspace(data_, workspace).has_value());
    }
    auto opened = read_workspace_file(path, c.bounds);
    if (c.opened_error.empty()) {
      EXPECT_TRUE(opened.has_value()) << opened.error();
    } else {
      EXPECT_EQ(opened.error(), c.opened_error);
    }
    if (!c.load_warning.empty()) {
      // A file beyond the bound cannot be read as a workspace: it is kept aside as a damaged
      // one is, and the sample takes its place.
      auto kept = load_workspace(data_, output_, c.bounds);
      ASSERT_TRUE(kept.has_value()) << kept.error();
      EXPECT_TRUE(kept->warning.value_or("").starts_with(c.load_warning)) << *kept->warning;
      EXPECT_EQ(kept->workspace, sample_workspace_with_output_folder(output_));
      EXPECT_FALSE(fs::exists(workspace_path()));
      continue;
    }
    auto loaded = load_workspace_answer(data_, output_, c.bounds);
    if (!c.load_error.empty()) {
      EXPECT_EQ(loaded.error(), c.load_error);
    } else {
      ASSERT_TRUE(loaded.has_value()) << loaded.error();
      EXPECT_EQ(loaded->at("workspace"), workspace_to_value(workspace));
    }
  }
}

// The data folder and the workspace file are their owner's alone, whatever the umask; an
// existing folder keeps its mode, unless every user may write into it.
TEST_F(SavedFiles, TheDataFolderAndTheWorkspaceFileArePrivate) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    fs::remove_all(root_ / "home");
    const fs::path data = root_ / "home" / "share" / "data";
    {
      const Umask umask(mask);
      ASSERT_TRUE(save_workspace(data, Workspace{}).has_value());
    }
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(data.parent_path()), 0700u);
    EXPECT_EQ(mode_of(data / "workspace.json"), 0600u);
  }

  write(workspace_path(), "{}");
  fs::permissions(data_, fs::perms(0750));
  fs::permissions(workspace_path(), fs::perms(0644));
  ASSERT_TRUE(save_workspace(data_, Workspace{}).has_value());
  EXPECT_EQ(mode_of(data_), 0750u);
  EXPECT_EQ(mode_of(workspace_path()), 0600u);

  for (const mode_t shared : {mode_t{0777}, mode_t{01777}}) {
    ::chmod(data_.c_str(), shared);
    const std::string refused = "the folder " + data_.string() +
                                " can be changed by every user of this computer (its mode is " +
                                (shared == 0777 ? "0777" : "1777") +
                                "), so other users could replace what is saved there; make it "
                                "private (chmod 700 " +
                                data_.string() + ") or choose another folder";
    EXPECT_EQ(save_workspace(data_, sample_workspace()).error(), refused);
    EXPECT_EQ(support::create_private_folder(data_).error(), refused);
    EXPECT_EQ(mode_of(data_), shared);
  }
  ::chmod(data_.c_str(), 0700);
  EXPECT_EQ(read(workspace_path()), workspace_to_pretty_json(Workspace{}));
}

}  // namespace
}  // namespace quorvane::workspace
