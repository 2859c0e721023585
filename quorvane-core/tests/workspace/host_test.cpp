/*
 * Exercises the host commands through api::call_host_command. Each test gets a data folder for
 * workspace.json and a default output folder, both under its own temporary folder and created only
 * by the commands themselves. The tests cover argument checking, text reads and writes, the
 * bounded reader that accepts only regular files, and refusal of NUL bytes, paths leaving a
 * folder, and links below it. They also cover loading with damaged files moved aside, whole saves
 * under concurrent writers, reset, workspace file import, writing generated messages, and output
 * folder checks. Two tests drop the thread's capabilities so that permission failures appear even
 * when run as root.
 */
#include "workspace/host.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stop_token>
#include <thread>

#include "api/host_commands.hpp"
#include "fifo_guard.hpp"
#include "temp_folder.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::workspace {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class Host : public ::testing::Test {
 protected:
  // Every command gets the same data and output folders. args defaults to null, so a command
  // without arguments sees null rather than an empty object.
  std::expected<Json, std::string> run(std::string_view name, const Json& args = nullptr) {
    return api::call_host_command(data_, output_, name, args);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Creates the parent folders first, then writes the bytes as given, replacing any existing file.
  static void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path workspace_path() const { return data_ / "workspace.json"; }
  // Lists names one level deep only, so tests can check that nothing was left beside
  // workspace.json.
  static std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Members are initialised in declaration order, so folder_ must come first. data_ and output_
  // are only paths here, which lets tests see whether a command created them.
  test_support::TempFolder folder_{"quorvane-host"};
  const fs::path root_ = folder_.path();
  const fs::path data_ = root_ / "data";
  const fs::path output_ = root_ / "out";
};

// A generated message in object form with every key set. Only path and fin vary between uses.
Json generated(std::string path, std::string fin) {
  return Json{{"environment", "E"},    {"user", "U"},
              {"account", "B/1"},      {"id", 1},
              {"date", "2026-10-12"},  {"mt", "MT900"},
              {"template", "T"},       {"path", std::move(path)},
              {"fin", std::move(fin)}, {"issues", Json::array()}};
}

TEST_F(Host, NamesAndArguments) {
  // Command names match case-sensitively. A path that is absent, not a string, or inside an array
  // instead of an object is reported the same way, as missing. Commands that take no arguments
  // ignore any keys given.
  EXPECT_EQ(run("readtext").error(), "unknown host command \"readtext\"");
  EXPECT_EQ(run("").error(), "unknown host command \"\"");
  EXPECT_EQ(run("readText").error(), "argument \"path\" is missing");
  EXPECT_EQ(run("readText", Json{{"path", 3}}).error(), "argument \"path\" is missing");
  EXPECT_EQ(run("readText", Json::array({"x"})).error(), "argument \"path\" is missing");
  EXPECT_EQ(run("writeText", Json{{"path", "p"}}).error(), "argument \"text\" is missing");
  EXPECT_EQ(run("defaultOutputFolder", Json{{"ignored", 1}}).value(), Json(output_.string()));
}

// Arguments are read in their declared order and the first that fails answers, each with its
// reader's own text: a workspace's without a prefix, a label's naming its key.
TEST_F(Host, FirstArgumentThatFailsAnswers) {
  // 129 bytes, one more than the 128-byte limit on labels.
  const std::string long_label(129, 'x');
  const struct {
    std::string command;
    Json args;
    std::string error;
  } cases[] = {
      {"writeText", Json{{"text", 1}, {"path", 2}}, "argument \"path\" is missing"},
      {"saveWorkspace", Json{{"workspace", 3}, {"label", long_label}},
       "invalid type: integer `3`, expected struct Workspace"},
      {"saveWorkspace", Json{{"workspace", Json::object()}, {"label", long_label}},
       "argument \"label\" is longer than 128 bytes"},
      {"saveWorkspaceChanges", Json{{"base", long_label}, {"label", ""}},
       "argument \"base\" is longer than 128 bytes"},
      {"saveWorkspaceChanges", Json{{"base", 7}}, "argument \"label\" is missing"},
      // The folder is found good before the messages are read.
      {"writeGenerated", Json{{"folder", 1}, {"messages", 2}}, "argument \"folder\" is missing"},
      {"writeGenerated", Json{{"folder", std::string("a\0b", 3)}, {"messages", 2}},
       "cannot write to " + std::string("a\0b", 3) + ": path holds a NUL byte"},
      {"writeGenerated", Json{{"folder", ""}, {"messages", 2}},
       "invalid type: integer `2`, expected a sequence"},
  };
  // SCOPED_TRACE names the command and its arguments in any failure inside the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    EXPECT_EQ(run(c.command, c.args).error(), c.error);
  }
  // None of the failing saves got far enough to write workspace.json.
  EXPECT_FALSE(fs::exists(data_ / "workspace.json"));
}

TEST_F(Host, ReadAndWriteText) {
  const fs::path file = root_ / "a" / "b" / "c.csv";
  // writeText creates the missing folders a/b and answers null. The non-ASCII text and its CRLF
  // read back unchanged.
  EXPECT_EQ(run("writeText", Json{{"path", file.string()}, {"text", "x,\u00e9\r\n"}}).value(),
            Json(nullptr));
  EXPECT_EQ(run("readText", Json{{"path", file.string()}}).value(), Json("x,\u00e9\r\n"));
  const fs::path empty = root_ / "empty.txt";
  // Writing empty text still creates a file of size zero.
  ASSERT_TRUE(run("writeText", Json{{"path", empty.string()}, {"text", ""}}).has_value());
  EXPECT_TRUE(fs::exists(empty));
  EXPECT_EQ(fs::file_size(empty), 0u);

  write(root_ / "latin1.txt", "caf\xE9");
  const std::string latin1 = (root_ / "latin1.txt").string();
  // The file is refused at byte offset 3, the first byte after "caf", and no lossy conversion is
  // made.
  EXPECT_EQ(run("readText", Json{{"path", latin1}}).error(),
            "cannot read " + latin1 + ": the file is not valid UTF-8 at byte offset 3");
  const std::string missing = (root_ / "missing.txt").string();
  EXPECT_EQ(run("readText", Json{{"path", missing}}).error(),
            "cannot read " + missing + ": No such file or directory");
  // Writing onto an existing directory fails with the system's text after the path.
  EXPECT_EQ(run("writeText", Json{{"path", root_.string()}, {"text", "x"}}).error(),
            "cannot write " + root_.string() + ": Is a directory");
  // A folder that cannot be created answers the system's text alone.
  auto blocked = run("writeText", Json{{"path", (empty / "sub" / "f").string()}, {"text", "x"}});
  ASSERT_FALSE(blocked.has_value());
  EXPECT_THAT(blocked.error(), ::testing::Not(StartsWith("cannot write")));
}

using test_support::FifoHangGuard;

// Every read goes through the one bounded reader: a FIFO, a device or a folder where a file
// belongs answers at once with "cannot read", and so does a file beyond the size bound.
TEST_F(Host, ReadsTakeOnlyRegularFilesWithinTheBound) {
  fs::create_directories(data_);
  const fs::path fifo = root_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO also stands where workspace.json belongs, so loadWorkspace meets it too.
  ASSERT_EQ(::mkfifo(workspace_path().c_str(), 0600), 0);
  const FifoHangGuard guard_fifo(fifo), guard_workspace(workspace_path());
  const fs::path big = root_ / "big.json";
  std::ofstream(big).put('{');
  // The file is grown to one byte past 256 MiB, just over the bound for text reads.
  fs::resize_file(big, (std::uintmax_t{256} << 20) + 1);
  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {root_, "Is a directory"},
      {big, "the file is larger than 256 MiB"},
  };
  for (const Case& c : cases) {
    const std::string expected = "cannot read " + c.path.string() + ": " + c.reason;
    EXPECT_EQ(run("readText", Json{{"path", c.path.string()}}).error(), expected);
    // A workspace file may take twice the bytes (its bound is tested on its own).
    if (c.path != big) {
      EXPECT_EQ(run("readWorkspaceFile", Json{{"path", c.path.string()}}).error(), expected);
    }
  }
  // A FIFO at the workspace path is a read failure, not a damaged file to move aside.
  EXPECT_EQ(run("loadWorkspace").error(),
            "cannot read " + workspace_path().string() + ": not a regular file");
  fs::remove(workspace_path());
  // A folder in place of workspace.json fails the same way, with the system's text.
  fs::create_directories(workspace_path());
  EXPECT_EQ(run("loadWorkspace").error(),
            "cannot read " + workspace_path().string() + ": Is a directory");
}

TEST_F(Host, PathsWithNulAreRefused) {
  const std::string cut = (root_ / "f.txt").string();
  // The real file's path followed by a NUL and a tail. Refusing the whole path keeps the file
  // before the NUL from being opened or replaced.
  const std::string with_nul = cut + std::string(1, '\0') + ".tail";
  write(cut, "secret");
  EXPECT_EQ(run("readText", Json{{"path", with_nul}}).error(),
            "cannot read " + with_nul + ": path holds a NUL byte");
  EXPECT_EQ(run("readWorkspaceFile", Json{{"path", with_nul}}).error(),
            "cannot read " + with_nul + ": path holds a NUL byte");
  EXPECT_EQ(run("writeText", Json{{"path", with_nul}, {"text", "x"}}).error(),
            "cannot write " + with_nul + ": path holds a NUL byte");
  EXPECT_EQ(run("writeFiles", Json{{"folder", with_nul}}).error(),
            "cannot write " + with_nul + ": path holds a NUL byte");
  EXPECT_EQ(run("writeGenerated", Json{{"folder", with_nul}, {"messages", Json::array()}}).error(),
            "cannot write to " + with_nul + ": path holds a NUL byte");
  // The file named by the part before the NUL is untouched.
  EXPECT_EQ(read(cut), "secret");
}

TEST_F(Host, WriteFiles) {
  const fs::path folder = root_ / "batch";
  // With no files listed the folder is still created, and the count is 0.
  EXPECT_EQ(run("writeFiles", Json{{"folder", folder.string()}}).value(),
            (Json{{"count", 0}, {"folder", folder.string()}}));
  EXPECT_TRUE(fs::is_directory(folder));

  // Elements are lenient. One without a string path goes to message.txt, a non-object counts as an
  // element with neither path nor text, and a null text writes an empty file. All five elements
  // are counted.
  Json files = Json::array({Json{{"text", "first"}}, Json{{"path", "sub/dir/m.fin"}, {"text", "m"}},
                            Json{{"path", 7}, {"text", "second"}}, Json("not an object"),
                            Json{{"path", "no-text.txt"}, {"text", nullptr}}});
  EXPECT_EQ(run("writeFiles", Json{{"folder", folder.string()}, {"files", files}}).value(),
            (Json{{"count", 5}, {"folder", folder.string()}}));
  // Elements 0, 2 and 3 all write message.txt. The last is the non-object with no text, so the
  // file ends up empty.
  EXPECT_EQ(read(folder / "message.txt"), "");  // the last element without a path wins
  EXPECT_EQ(read(folder / "sub" / "dir" / "m.fin"), "m");
  EXPECT_EQ(read(folder / "no-text.txt"), "");
}

// A folder that cannot be made is named in the error: the user sees which one to fix.
TEST_F(Host, WriteFilesNamesAFolderItCannotMake) {
  write(root_ / "file", "not a folder");
  // The folder is either a file itself or below a file. Either way it cannot be made, and the
  // error starts with its path.
  for (const fs::path& folder : {root_ / "file", root_ / "file" / "below"}) {
    SCOPED_TRACE(folder.string());
    Json files = Json::array({Json{{"path", "m.txt"}, {"text", "m"}}});
    const auto answer = run("writeFiles", Json{{"folder", folder.string()}, {"files", files}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(answer.error().starts_with("cannot write to " + folder.string() + ": "))
        << answer.error();
  }
}

TEST_F(Host, WriteFilesRefusesPathsLeavingTheFolder) {
  const fs::path folder = root_ / "batch";
  const std::string outside = (root_ / "outside.txt").string();
  struct Case {
    std::string path;
    std::string error;
  };
  // Two relative paths climb out with "..", one is an absolute path outside, and one holds a NUL.
  // The expected text follows "cannot write " and starts with the folder joined to the path.
  const Case cases[] = {
      {"../outside.txt", (folder / "../outside.txt").string() +
                             ": the path \"../outside.txt\" is not inside the folder"},
      {"a/../../outside.txt", (folder / "a/../../outside.txt").string() +
                                  ": the path \"a/../../outside.txt\" is not inside the folder"},
      {outside, outside + ": the path \"" + outside + "\" is not inside the folder"},
      {std::string("x\0y", 3),
       (folder / std::string("x\0y", 3)).string() + ": path holds a NUL byte"},
  };
  for (const Case& c : cases) {
    Json files = Json::array({Json{{"path", "kept.txt"}, {"text", "k"}},
                              Json{{"path", c.path}, {"text", "escaped"}},
                              Json{{"path", "later.txt"}, {"text", "l"}}});
    // Writing stops at the refused element: kept.txt before it is written and later.txt after it
    // is not.
    EXPECT_EQ(run("writeFiles", Json{{"folder", folder.string()}, {"files", files}}).error(),
              "cannot write " + c.error);
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(folder / "kept.txt"));
    EXPECT_FALSE(fs::exists(folder / "later.txt"));
  }
  // ".." inside a name is no component.
  Json files = Json::array({Json{{"path", "a..b/..c"}, {"text", "ok"}}});
  // Dots that are part of a name, as in "a..b" or "..c", are not a parent step and are accepted.
  EXPECT_EQ(run("writeFiles", Json{{"folder", folder.string()}, {"files", files}})->at("count"), 1);
}

TEST_F(Host, LoadWithoutFileGivesTheSampleAndWritesNothing) {
  // With no workspace.json, the answer is the sample with the output folder set and no warning.
  // Extra arguments are ignored.
  auto loaded = run("loadWorkspace", Json{{"anything", true}});
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->at("path"), Json(workspace_path().string()));
  EXPECT_EQ(loaded->at("warning"), Json(nullptr));
  EXPECT_EQ(loaded->at("workspace"),
            workspace_to_value(sample_workspace_with_output_folder(output_)));
  // Loading the sample writes nothing, not even the data folder.
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(Host, LoadMovesADamagedFileAside) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // Each case damages the file differently: empty text, a wrong type at a known line and column,
  // and invalid UTF-8 with its byte offset.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\n  \"format\": 1,\n  \"environments\": 3\n}",
       "invalid type: integer `3`, expected a sequence at line 3 column 19"},
      {"{\"environments\": [{\"name\": \"caf\xE9\"}]}",
       "the file is not valid UTF-8 at byte offset 31"},
  };
  const std::string prefix = "the saved workspace could not be read (";
  const std::string kept_as = "); it was kept as ";
  std::set<std::string> kept;
  for (const Case& c : cases) {
    write(workspace_path(), c.text);
    auto loaded = run("loadWorkspace");
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    const std::string warning = loaded->at("warning").get<std::string>();
    ASSERT_THAT(warning, StartsWith(prefix + c.reason + kept_as));
    // The kept name is the rest of the warning after the prefix, the reason and the "kept as"
    // text.
    const std::string name = warning.substr(prefix.size() + c.reason.size() + kept_as.size());
    // A UTC timestamp names the copy, with a "-N" suffix when that name is already taken.
    EXPECT_THAT(name,
                ::testing::MatchesRegex(R"(workspace\.json\.[0-9]{8}T[0-9]{6}Z(-[0-9]+)?\.bad)"));
    EXPECT_EQ(loaded->at("workspace"),
              workspace_to_value(sample_workspace_with_output_folder(output_)));
    // The damaged file was moved, not copied: workspace.json is gone and the copy holds its exact
    // text.
    EXPECT_FALSE(fs::exists(workspace_path()));
    EXPECT_EQ(read(data_ / name), c.text);
    kept.insert(name);
    // The sample is not saved: the next load is a first start again.
    EXPECT_EQ(run("loadWorkspace")->at("warning"), Json(nullptr));
  }
  // Every damaged load keeps its own copy, even within one second.
  EXPECT_EQ(kept.size(), std::size(cases));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(data_ / name)) << name;
}

TEST_F(Host, DamagedCopiesNeverReplaceOneAnother) {
  fs::create_directories(data_);
  // A fixed time point, so every call would want the same timestamp name.
  const auto now = std::chrono::sys_days(std::chrono::year_month_day(
                       std::chrono::year(2026), std::chrono::month(3), std::chrono::day(4))) +
                   std::chrono::hours(5) + std::chrono::minutes(6) + std::chrono::seconds(7);
  const std::string names[] = {"workspace.json.20260304T050607Z.bad",
                               "workspace.json.20260304T050607Z-2.bad",
                               "workspace.json.20260304T050607Z-3.bad"};
  for (const std::string& name : names) {
    write(workspace_path(), name);
    // Each call takes the next free name: plain first, then -2, then -3.
    EXPECT_EQ(keep_damaged_workspace(data_, now).value(), name);
  }
  // No copy overwrote an earlier one: each still holds the text written just before it was kept.
  for (const std::string& name : names) EXPECT_EQ(read(data_ / name), name);
}

TEST_F(Host, LoadFailsRatherThanLoseAFile) {
  // A workspace.json that cannot be read at all is left alone and reported.
  fs::create_directories(workspace_path());
  EXPECT_EQ(run("loadWorkspace").error(),
            "cannot read " + workspace_path().string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(workspace_path()));
  fs::remove(workspace_path());

  // A damaged file that cannot be moved aside fails with the system's text and stays.
  write(workspace_path(), "not json");
  const auto now = std::chrono::system_clock::time_point();
  // The plain name and suffixes -2 to -100 for the epoch timestamp are all taken. With every one
  // of those names in use, keeping the file fails with the system's "File exists".
  for (int n = 1; n <= 100; ++n) {
    write(data_ / (n == 1 ? std::string("workspace.json.19700101T000000Z.bad")
                          : "workspace.json.19700101T000000Z-" + std::to_string(n) + ".bad"),
          "an older copy");
  }
  EXPECT_EQ(keep_damaged_workspace(data_, now).error(), "File exists");
  // On that failure the damaged file stays where it is and the older copies are untouched.
  EXPECT_EQ(read(workspace_path()), "not json");
  EXPECT_EQ(read(data_ / "workspace.json.19700101T000000Z.bad"), "an older copy");
}

// Root passes every permission check, so a test run as root would never meet a read-only folder
// as a user does: for its lifetime this thread gives up the powers that skip those checks.
class PermissionChecksApply {
 public:
  // capget reads this thread's capability sets, and the effective bits for the three listed
  // capabilities are cleared in the first data word (each of them is numbered below 32). active_
  // becomes true only if capset succeeds. If capget fails, nothing is changed and the destructor
  // does nothing.
  PermissionChecksApply() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    for (const int power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      reduced[0].effective &= ~(1u << power);
    }
    active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~PermissionChecksApply() {
    // Restores the sets saved by the constructor, and only if they were actually reduced.
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  PermissionChecksApply(const PermissionChecksApply&) = delete;
  PermissionChecksApply& operator=(const PermissionChecksApply&) = delete;

 private:
  // Version 3 of the header goes with two data structs. Pid 0 means the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool active_ = false;
};

// The start cannot go on without losing the damaged file, so the failure is all the user sees:
// it names the file and the folder and says what to do.
TEST_F(Host, ADamagedWorkspaceInAReadOnlyFolderSaysWhatToDo) {
  // Truncated JSON in a data folder that is then made read-only, so moving the file aside must
  // fail.
  write(workspace_path(), "{\"format\": ");
  fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec);
  std::expected<Json, std::string> loaded;
  bool enforced = false;
  {
    const PermissionChecksApply checked;
    // If a probe file can still be opened for writing, permissions are not being enforced. The
    // load is then not run and the test skips.
    enforced = !std::ofstream(data_ / "probe");
    if (enforced) loaded = run("loadWorkspace");
  }
  // Write permission is restored before any assertion, so the temporary folder can still be
  // removed if the test fails.
  fs::permissions(data_, fs::perms::owner_all);
  if (!enforced) GTEST_SKIP() << "this process writes into read-only folders";
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(),
            "the saved workspace " + workspace_path().string() +
                " could not be read (EOF while parsing a value at line 1 column 11), and it could "
                "not be kept aside in the data folder " +
                data_.string() +
                ": Permission denied. Make that folder writable or move workspace.json out of it, "
                "then start Quorvane again.");
  // The failed load left only workspace.json, with its bytes unchanged.
  EXPECT_EQ(names_in(data_), std::set<std::string>{"workspace.json"});
  EXPECT_EQ(read(workspace_path()), "{\"format\": ");
}

TEST_F(Host, LoadOfAnEmptyObjectIsTheDefaultWorkspace) {
  // An empty object is a valid workspace with every default. It loads without a warning and
  // nothing is moved aside.
  write(workspace_path(), "{}");
  auto loaded = run("loadWorkspace");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->at("warning"), Json(nullptr));
  EXPECT_EQ(loaded->at("workspace"), workspace_to_value(Workspace{}));
  // Nothing was moved aside.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_), fs::directory_iterator()), 1);
}

TEST_F(Host, SaveThenLoadGivesTheSameWorkspace) {
  Workspace workspace = sample_workspace();
  // A non-default format, used ids and the trailer setting make sure these survive the save.
  workspace.format = 7;
  workspace.environments[0].users[0].accounts[0].used = {3, 1};
  workspace.settings.trailer = true;
  const Json value = workspace_to_value(workspace);
  EXPECT_EQ(run("saveWorkspace", Json{{"workspace", value}}).value(), Json(nullptr));
  EXPECT_EQ(names_in(data_), std::set<std::string>{"workspace.json"});
  // The saved file is exactly the pretty JSON of the workspace, and no temporary file is left
  // beside it.
  EXPECT_EQ(read(workspace_path()), workspace_to_pretty_json(workspace));
  auto loaded = run("loadWorkspace");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->at("warning"), Json(nullptr));
  EXPECT_EQ(loaded->at("workspace"), value);

  // Keys the records do not know are not kept.
  Json extra = value;
  // An unknown key is accepted on save but dropped, so the loaded value equals the original.
  extra["colour"] = "blue";
  ASSERT_TRUE(run("saveWorkspace", Json{{"workspace", extra}}).has_value());
  EXPECT_EQ(run("loadWorkspace")->at("workspace"), value);
}

TEST_F(Host, SaveFailures) {
  // Saves fail on a null workspace and on a negative format, before the data folder is created.
  EXPECT_EQ(run("saveWorkspace").error(), "invalid type: null, expected struct Workspace");
  EXPECT_EQ(run("saveWorkspace", Json{{"workspace", Json{{"format", -1}}}}).error(),
            "invalid value: integer `-1`, expected u32");
  EXPECT_FALSE(fs::exists(data_));

  // A file stands where the data folder belongs. The error does not contain that path, and the
  // file is left as it was.
  write(data_, "a file where the data folder belongs");
  auto saved = run("saveWorkspace", Json{{"workspace", Json::object()}});
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error(), ::testing::Not(HasSubstr(data_.string())));
  EXPECT_EQ(read(data_), "a file where the data folder belongs");
}

TEST_F(Host, ConcurrentSavesLeaveOneWholeWorkspace) {
  std::vector<Workspace> workspaces;
  // Eight workspaces, each with format equal to its index and alternating sample and empty
  // contents, so any file can be traced to the one value that wrote it.
  for (std::uint32_t i = 0; i < 8; ++i) {
    Workspace workspace = i % 2 ? sample_workspace() : Workspace{};
    workspace.format = i;
    workspaces.push_back(std::move(workspace));
  }
  std::vector<std::thread> threads;
  for (const Workspace& workspace : workspaces) {
    // Each thread saves its own value five times, and all threads share the one data folder.
    threads.emplace_back([&, value = workspace_to_value(workspace)] {
      for (int round = 0; round < 5; ++round) {
        auto saved = run("saveWorkspace", Json{{"workspace", value}});
        EXPECT_TRUE(saved.has_value()) << saved.error();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(names_in(data_), std::set<std::string>{"workspace.json"});
  auto read_back = workspace_from_json(read(workspace_path()));
  ASSERT_TRUE(read_back.has_value()) << read_back.error();
  // The read-back format picks the workspace it must equal. This shows the file is one whole save,
  // not a mix of writers.
  EXPECT_EQ(*read_back, workspaces.at(read_back->format));
}

TEST_F(Host, SaveRemovesWhatKilledSavesLeft) {
  // Files named workspace.json.tmp, with or without a suffix, are removed by a save. Other files,
  // and a folder with such a name, are kept.
  write(data_ / "workspace.json.tmp", "left by a save of an older version");
  write(data_ / "workspace.json.tmp1a2b3c4d", "left by a killed save");
  write(data_ / "notes.txt", "the user's own");
  fs::create_directories(data_ / "workspace.json.tmp.d");  // no save leaves a folder
  ASSERT_TRUE(run("saveWorkspace", Json{{"workspace", Json::object()}}).has_value());
  EXPECT_EQ(names_in(data_),
            (std::set<std::string>{"notes.txt", "workspace.json", "workspace.json.tmp.d"}));
}

TEST_F(Host, ResetSavesTheSample) {
  // Reset replaces an existing file with the sample, answers the sample's value, and a load then
  // gives the same value.
  write(workspace_path(), "{}");
  auto reset = run("resetWorkspace");
  ASSERT_TRUE(reset.has_value());
  const Workspace sample = sample_workspace_with_output_folder(output_);
  EXPECT_EQ(*reset, workspace_to_value(sample));
  EXPECT_EQ(read(workspace_path()), workspace_to_pretty_json(sample));
  EXPECT_EQ(run("loadWorkspace")->at("workspace"), *reset);
}

TEST_F(Host, ReadWorkspaceFile) {
  const fs::path copy = root_ / "copy.quorvane";
  Workspace workspace;
  workspace.templates.push_back(MessageTemplate{"t", MessageType::MT940, "", {Tag::T20}});
  write(copy, workspace_to_pretty_json(workspace));
  EXPECT_EQ(run("readWorkspaceFile", Json{{"path", copy.string()}}).value(),
            workspace_to_value(workspace));

  write(copy, "\xEF\xBB\xBF{}");
  EXPECT_EQ(run("readWorkspaceFile", Json{{"path", copy.string()}}).error(),
            copy.string() + " is not a Quorvane workspace: expected value at line 1 column 1");
  const std::string missing = (root_ / "none").string();
  EXPECT_EQ(run("readWorkspaceFile", Json{{"path", missing}}).error(),
            "cannot read " + missing + ": No such file or directory");
  // Reading a workspace file does not touch the data folder.
  EXPECT_FALSE(fs::exists(workspace_path()));
}

TEST_F(Host, WriteGenerated) {
  const fs::path folder = root_ / "gen";
  // The first message writes into nested folders that do not yet exist. The second omits issues.
  Json messages = Json::array({generated("E/U/a.txt", "{1:F01}"), generated("b.txt", "{2:}")});
  messages[1].erase("issues");  // issues may be left out
  EXPECT_EQ(
      run("writeGenerated", Json{{"folder", folder.string()}, {"messages", messages}}).value(),
      (Json{{"count", 2}, {"folder", folder.string()}}));
  EXPECT_EQ(read(folder / "E" / "U" / "a.txt"), "{1:F01}");
  EXPECT_EQ(read(folder / "b.txt"), "{2:}");

  // A blank folder means the default output folder; an empty list writes nothing.
  EXPECT_EQ(
      run("writeGenerated", Json{{"folder", " \t\u3000"}, {"messages", Json::array()}}).value(),
      (Json{{"count", 0}, {"folder", output_.string()}}));
  EXPECT_FALSE(fs::exists(output_));
  // An empty folder string also selects the default output folder, which is created once there is
  // a message to write.
  EXPECT_EQ(
      run("writeGenerated", Json{{"folder", ""}, {"messages", Json::array({generated("x", "")})}})
          .value(),
      (Json{{"count", 1}, {"folder", output_.string()}}));
  EXPECT_TRUE(fs::exists(output_ / "x"));
}

TEST_F(Host, WriteGeneratedReadsEveryRecordBeforeWriting) {
  const fs::path folder = root_ / "gen";
  Json no_fin = generated("b.txt", "");
  no_fin.erase("fin");
  Json bad_issue = generated("c.txt", "");
  bad_issue["issues"] = Json::array({Json{{"severity", "fatal"}, {"tag", "20"}, {"message", "m"}}});
  struct Case {
    Json args;
    std::string error;
  };
  // Each case fails while the records are read: messages missing, a record without fin, an array
  // form too short for its 10 fields, and a string in place of a record.
  const Case cases[] = {
      {Json{{"folder", folder.string()}}, "invalid type: null, expected a sequence"},
      {Json{{"folder", folder.string()},
            {"messages", Json::array({generated("a.txt", ""), no_fin})}},
       "missing field `fin`"},
      {Json{{"folder", folder.string()}, {"messages", Json::array({Json::array({"E", "U"})})}},
       "invalid length 2, expected struct Generated with 10 elements"},
      {Json{{"folder", folder.string()}, {"messages", Json::array({Json("x")})}},
       "invalid type: string \"x\", expected struct Generated"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run("writeGenerated", c.args).error(), c.error);
  }
  auto bad = run("writeGenerated",
                 Json{{"folder", folder.string()}, {"messages", Json::array({bad_issue})}});
  ASSERT_FALSE(bad.has_value());
  // An unknown severity fails on its name. The message lists the accepted names, among them error
  // and warning.
  EXPECT_THAT(bad.error(), StartsWith("unknown variant `fatal`, expected "));
  EXPECT_THAT(bad.error(), HasSubstr("`error`"));
  EXPECT_THAT(bad.error(), HasSubstr("`warning`"));
  // No failing case created the folder, so every record is read before anything is written.
  EXPECT_FALSE(fs::exists(folder));

  // The array form is read too, its issues optional.
  Json array_form = Json::array({"E", "U", "B/1", 1, "2026-10-12", "MT940", "T", "arr.txt", "fin"});
  EXPECT_EQ(run("writeGenerated",
                Json{{"folder", folder.string()}, {"messages", Json::array({array_form})}})
                ->at("count"),
            1);
}

TEST_F(Host, WriteGeneratedStopsAtTheFirstFailure) {
  const fs::path folder = root_ / "gen";
  // A file named blocker stands where the second message needs a folder.
  write(folder / "blocker", "a file where a folder belongs");
  Json messages = Json::array({generated("first.txt", "1"), generated("blocker/second.txt", "2"),
                               generated("third.txt", "3")});
  auto answer = run("writeGenerated", Json{{"folder", folder.string()}, {"messages", messages}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_THAT(answer.error(), StartsWith("cannot write to " + folder.string() + ": "));
  // Messages are written in order and writing stops at the first failure: first.txt stays,
  // third.txt is never written.
  EXPECT_EQ(read(folder / "first.txt"), "1");
  EXPECT_FALSE(fs::exists(folder / "third.txt"));
}

TEST_F(Host, WriteGeneratedRefusesPathsLeavingTheFolder) {
  const fs::path folder = root_ / "gen";
  const std::string outside = (root_ / "outside.txt").string();
  // Two paths climb out through ".." and one is an absolute path outside the folder.
  const std::string paths[] = {"../outside.txt", "E/../../outside.txt", outside};
  for (const std::string& path : paths) {
    Json messages = Json::array(
        {generated("kept.txt", "k"), generated(path, "escaped"), generated("later.txt", "l")});
    // writeGenerated names the output folder and the refused path, where writeFiles names the
    // joined path.
    EXPECT_EQ(
        run("writeGenerated", Json{{"folder", folder.string()}, {"messages", messages}}).error(),
        "cannot write to " + folder.string() + ": the path \"" + path +
            "\" is not inside the folder");
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(folder / "kept.txt"));
    EXPECT_FALSE(fs::exists(folder / "later.txt"));
  }
  Json nul = Json::array({generated(std::string("a\0b", 3), "x")});
  EXPECT_EQ(run("writeGenerated", Json{{"folder", folder.string()}, {"messages", nul}}).error(),
            "cannot write to " + folder.string() + ": path holds a NUL byte");
  // A NUL in a message path is refused before any part of it is created.
  EXPECT_FALSE(fs::exists(folder / "a"));
}

// Links that already stand inside the output folder must not carry a write outside it: neither
// a link to an outside folder on the way nor a link to an outside file at the end. The chosen
// folder itself may be a link.
TEST_F(Host, WritesNeverFollowLinksBelowTheFolder) {
  // The chosen folder is itself a link to real. Inside real, dir links to an outside folder,
  // file.txt links to an outside file, and dangling links to a file that does not exist.
  const fs::path outside = root_ / "outside";
  write(outside / "secret.txt", "secret");
  const fs::path real = root_ / "real";
  fs::create_directories(real);
  fs::create_symlink(real, root_ / "chosen");
  const fs::path folder = root_ / "chosen";
  fs::create_directory_symlink(outside, real / "dir");
  fs::create_symlink(outside / "secret.txt", real / "file.txt");
  fs::create_symlink(outside / "absent.txt", real / "dangling.txt");
  // Each path passes through or ends at one of those links, and both commands must refuse each
  // one.
  for (const std::string path :
       {"dir/secret.txt", "dir/new.txt", "file.txt", "dangling.txt", "dir/sub/new.txt"}) {
    SCOPED_TRACE(path);
    const std::string refused = ": the path \"" + path + "\" is not inside the folder";
    Json files = Json::array({Json{{"path", path}, {"text", "overwritten"}}});
    EXPECT_EQ(run("writeFiles", Json{{"folder", folder.string()}, {"files", files}}).error(),
              "cannot write " + (folder / path).string() + refused);
    Json messages = Json::array({generated(path, "overwritten")});
    EXPECT_EQ(
        run("writeGenerated", Json{{"folder", folder.string()}, {"messages", messages}}).error(),
        "cannot write to " + folder.string() + refused);
  }
  EXPECT_EQ(read(outside / "secret.txt"), "secret");
  // outside still holds only secret.txt, so nothing was created through dir or through the
  // dangling link.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);

  // Through the linked folder itself, and into real folders beneath it, writing works.
  Json messages = Json::array({generated("a/b/m.fin", "m"), generated("n.fin", "n")});
  EXPECT_EQ(
      run("writeGenerated", Json{{"folder", folder.string()}, {"messages", messages}})->at("count"),
      2);
  EXPECT_EQ(read(real / "a" / "b" / "m.fin"), "m");
  EXPECT_EQ(read(real / "n.fin"), "n");
}

// The folder is checked where it is set, before any generation: it or the nearest folder above
// it that exists must take a file, and the check leaves nothing behind.
TEST_F(Host, CheckOutputFolderSaysWhatGenerationWouldMeet) {
  write(root_ / "file", "not a folder");
  fs::create_directories(root_ / "there");
  const std::set<std::string> before = names_in(root_);
  struct Case {
    std::string folder;
    std::string error;  // empty: the folder can be written
  };
  // An existing folder, a missing one below an existing one, and a blank value for the default all
  // pass. A file in the way, a folder below a file, a folder under /proc, and a NUL each fail with
  // their reason.
  const Case cases[] = {
      {(root_ / "there").string(), ""},
      {(root_ / "missing" / "below").string(), ""},
      {" ", ""},  // the default output folder, which need not exist yet
      {(root_ / "file").string(),
       "cannot write to " + (root_ / "file").string() + ": Not a directory"},
      {(root_ / "file" / "below").string(),
       "cannot write to " + (root_ / "file" / "below").string() + ": Not a directory"},
      {"/proc/cannot-write-here",
       "cannot write to /proc/cannot-write-here: No such file or directory"},
      {std::string("a\0b", 3),
       "cannot write to " + std::string("a\0b", 3) + ": path holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const auto answer = run("checkOutputFolder", Json{{"folder", c.folder}});
    if (c.error.empty()) {
      EXPECT_EQ(answer.value(), Json(nullptr));
    } else {
      EXPECT_EQ(answer.error(), c.error);
    }
  }
  // The check creates nothing, neither probe files nor missing folders.
  EXPECT_EQ(names_in(root_), before);
  EXPECT_TRUE(fs::is_empty(root_ / "there"));
  // Unlike writeGenerated, the check has no default for a missing folder argument.
  EXPECT_EQ(run("checkOutputFolder").error(), "argument \"folder\" is missing");
}

TEST_F(Host, CheckOutputFolderRefusesAFolderThatTakesNoFile) {
  fs::create_directories(root_ / "locked");
  // A read-only folder. Both the folder itself and a missing folder below it must be refused,
  // because neither could take a file.
  fs::permissions(root_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  std::expected<Json, std::string> inside;
  std::expected<Json, std::string> below;
  bool enforced = false;
  {
    const PermissionChecksApply checked;
    enforced = !std::ofstream(root_ / "locked" / "probe");
    if (enforced) {
      inside = run("checkOutputFolder", Json{{"folder", (root_ / "locked").string()}});
      below = run("checkOutputFolder", Json{{"folder", (root_ / "locked" / "new").string()}});
    }
  }
  // Write permission is restored before any assertion or skip, so the temporary folder can still
  // be removed.
  fs::permissions(root_ / "locked", fs::perms::owner_all);
  if (!enforced) GTEST_SKIP() << "this process writes into read-only folders";
  EXPECT_EQ(inside.error(),
            "cannot write to " + (root_ / "locked").string() + ": Permission denied");
  EXPECT_EQ(below.error(),
            "cannot write to " + (root_ / "locked" / "new").string() + ": Permission denied");
  // Neither check left anything inside the locked folder.
  EXPECT_TRUE(fs::is_empty(root_ / "locked"));
}

TEST_F(Host, WriteGeneratedFilesAnswersThePathsWritten) {
  // Default-constructed messages with only path and fin set are enough to write files.
  std::vector<Generated> messages(2);
  messages[0].path = "a/1.txt";
  messages[0].fin = "one";
  messages[1].path = "2.txt";
  messages[1].fin = "two";
  auto written = write_generated_files(root_, messages);
  ASSERT_TRUE(written.has_value());
  // Written paths come back joined to the folder, in message order.
  EXPECT_EQ(*written, (std::vector<fs::path>{root_ / "a/1.txt", root_ / "2.txt"}));
  EXPECT_EQ(read(root_ / "2.txt"), "two");
}

}  // namespace
}  // namespace quorvane::workspace
