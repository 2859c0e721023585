/*
 * Checks how the application's and the driver's folders are worked out from the environment, and
 * how the data folder is made on disk. resolve_app_folders and resolve_driver_folders each take a
 * FolderInputs value of four optional texts, in this order: the data-folder variable, HOME, the
 * home from the user database, and XDG_DATA_HOME. The tests compare the paths or error text that
 * come back. create_data_folder runs against real directories inside a temporary folder, so the
 * tests can check the parents it creates, the modes it sets and the errors it reports.
 */
#include "folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.hpp"

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;

struct ShellCase {
  const char* name;
  FolderInputs inputs;
  // data_dir and output_dir are compared as native text, so spelling must match exactly, a
  // trailing space included.
  std::string data_dir;  // empty text with expect_error: set-up fails
  std::string output_dir;
  bool expect_error = false;
};

TEST(ResolveAppFolders, FollowsTheVariableHomeAndXdgRules) {
  // The variable wins as given, even relative or empty; otherwise XDG_DATA_HOME names the parent
  // only when absolute, else HOME's .local/share does, and an empty HOME falls back to the user
  // database. Output goes under the home's Documents; with no home the call fails, unless
  // XDG_DATA_HOME is set, in which case output goes under the data folder.
  const ShellCase cases[] = {
      {"platform folder under home",
       {std::nullopt, "/home/ann", std::nullopt, std::nullopt},
       "/home/ann/.local/share/app.quorvane.desktop",
       "/home/ann/Documents/Quorvane/Generated"},
      {"XDG_DATA_HOME names the platform folder",
       {std::nullopt, "/home/ann", std::nullopt, "/data/xdg"},
       "/data/xdg/app.quorvane.desktop",
       "/home/ann/Documents/Quorvane/Generated"},
      {"relative XDG_DATA_HOME is ignored",
       {std::nullopt, "/home/ann", std::nullopt, "rel/xdg"},
       "/home/ann/.local/share/app.quorvane.desktop",
       "/home/ann/Documents/Quorvane/Generated"},
      {"variable wins, unchanged and relative",
       {"some/rel ", "/home/ann", std::nullopt, std::nullopt},
       "some/rel ",
       "/home/ann/Documents/Quorvane/Generated"},
      {"variable present but empty",
       {"", "/home/ann", std::nullopt, std::nullopt},
       "",
       "/home/ann/Documents/Quorvane/Generated"},
      {"empty HOME falls back to the user database",
       {std::nullopt, "", "/srv/ann", std::nullopt},
       "/srv/ann/.local/share/app.quorvane.desktop",
       "/srv/ann/Documents/Quorvane/Generated"},
      {"no home fails even with the variable set",
       {"/tmp/q", std::nullopt, std::nullopt, std::nullopt},
       "",
       "",
       true},
      {"no home but XDG_DATA_HOME: output goes under the data folder",
       {"/tmp/q", std::nullopt, std::nullopt, "/xdg"},
       "/tmp/q",
       "/tmp/q/Generated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folders = resolve_app_folders(c.inputs);
    if (c.expect_error) {
      ASSERT_FALSE(folders.has_value());
      EXPECT_EQ(folders.error(), "no home folder could be found for the application-data folder");
      continue;
    }
    ASSERT_TRUE(folders.has_value()) << folders.error();
    EXPECT_EQ(folders->data_dir.native(), c.data_dir);
    EXPECT_EQ(folders->output_dir.native(), c.output_dir);
  }
}

// The driver needs the variable but no home: its output falls back to Generated under the data
// folder.
TEST(ResolveDriverFolders, NeedsTheVariableButNoHome) {
  auto missing = resolve_driver_folders({std::nullopt, "/home/ann", std::nullopt, std::nullopt});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "QUORVANE_DATA_DIR is not set: host requests need a data folder");

  auto homeless = resolve_driver_folders({"/tmp/q", std::nullopt, std::nullopt, std::nullopt});
  ASSERT_TRUE(homeless.has_value());
  EXPECT_EQ(homeless->data_dir, fs::path("/tmp/q"));
  EXPECT_EQ(homeless->output_dir, fs::path("/tmp/q/Generated"));
}

TEST(StartupLine, NamesTheWorkspaceFile) {
  EXPECT_EQ(startup_line("/tmp/q"), "workspace: /tmp/q/workspace.json");
  EXPECT_EQ(startup_line("rel"), "workspace: rel/workspace.json");
  // An empty folder gives a bare relative file name.
  EXPECT_EQ(startup_line(""), "workspace: workspace.json");
}

class CreateDataFolder : public ::testing::Test {
 protected:
  test_support::TempFolder folder_{"quorvane-folders"};
  const fs::path root_ = folder_.path();
};

TEST_F(CreateDataFolder, CreatesParentsAndAcceptsExistingAndEmpty) {
  const fs::path nested = root_ / "a" / "b" / "c";
  ASSERT_TRUE(create_data_folder(nested).has_value());
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(create_data_folder(nested).has_value());
  // An empty path is accepted as well as an existing folder.
  EXPECT_TRUE(create_data_folder("").has_value());
  // Creating the data folder writes nothing into it.
  EXPECT_TRUE(fs::is_empty(nested));
}

// The start makes the data folder its owner's alone, whatever the umask; an existing folder
// keeps its mode, unless every user may write into it, which stops the start with the reason.
TEST_F(CreateDataFolder, MakesItPrivateAndRefusesAFolderEveryoneMayWrite) {
  const fs::path data = root_ / "share" / "data";
  // With umask 0 nothing masks the new folders' modes, so the check below shows create_data_folder
  // itself gives each folder it makes, parent included, mode 0700; the mask is restored at once
  // for later tests.
  const mode_t saved = ::umask(0);
  const auto created = create_data_folder(data);
  ::umask(saved);
  ASSERT_TRUE(created.has_value()) << created.error();
  for (const fs::path& made : {data, data.parent_path()}) {
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
  }
  fs::permissions(data, fs::perms(0755));
  // An existing 0755 folder is accepted and keeps its mode.
  EXPECT_TRUE(create_data_folder(data).has_value());
  EXPECT_EQ(fs::status(data).permissions(), fs::perms(0755));

  fs::permissions(data, fs::perms(0777));
  // A folder every user may write into is refused, and the refusal leaves its mode as it was.
  const auto refused = create_data_folder(data);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "the folder " + data.string() +
                                 " can be changed by every user of this computer (its mode is "
                                 "0777), so other users could replace what is saved there; make "
                                 "it private (chmod 700 " +
                                 data.string() + ") or choose another folder");
  EXPECT_EQ(fs::status(data).permissions(), fs::perms(0777));
}

TEST_F(CreateDataFolder, ReportsTheSystemErrorWhenAFileIsInTheWay) {
  const fs::path file = root_ / "plain";
  std::ofstream(file) << "x";
  auto result = create_data_folder(file / "data");
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().empty());
  // The error carries the system's message alone, without the path.
  EXPECT_EQ(result.error().find("plain"), std::string::npos) << "the system's text alone";
}

}  // namespace
}  // namespace quorvane::app
