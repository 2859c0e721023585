#include "workspace/saved_parts.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include "api/host_commands.hpp"
#include "fifo_guard.hpp"
#include "child_report.hpp"
#include "temp_folder.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::workspace {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) { return test_support::read_bytes(path); }

Json without(Json value, std::string_view key) {
  value[std::string(key)] = Json::array();
  return value;
}

// The changes a page would send from `base` to `next`: every part found unchanged in `base`
// (anywhere in it) by its place there, every other part as its value.
Json changes_between(const Workspace& base, const Workspace& next) {
  const Json base_value = workspace_to_value(base);
  const Json next_value = workspace_to_value(next);
  std::vector<Json> base_days;
  for (const Json& history : base_value["histories"]) {
    for (const Json& day : history["days"]) base_days.push_back(day);
  }
  auto find = [](const auto& list, const Json& value) -> Json {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] == value) return i;
    }
    return value;
  };
  std::vector<Json> base_histories(base_value["histories"].begin(), base_value["histories"].end());
  std::vector<Json> base_owns;
  for (const Json& history : base_histories) base_owns.push_back(without(history, "days"));
  Json histories = Json::array();
  for (const Json& history : next_value["histories"]) {
    const Json same = find(base_histories, history);
    if (same.is_number()) {
      histories.push_back(same);
      continue;
    }
    Json days = Json::array();
    for (const Json& day : history["days"]) days.push_back(find(base_days, day));
    histories.push_back(
        Json{{"history", find(base_owns, without(history, "days"))}, {"days", std::move(days)}});
  }
  const Json top = without(next_value, "histories");
  return Json{{"top", top == without(base_value, "histories") ? Json(0) : top},
              {"histories", std::move(histories)}};
}

Workspace base_workspace() {
  Workspace workspace = sample_workspace();
  // A history without days and one with an empty day lay out their lists as "[]".
  workspace.histories.push_back(AccountHistory{"Empty", "", {}});
  workspace.histories.push_back(AccountHistory{"Quiet", "no entries", {HistoryDay{}}});
  workspace.histories.back().days[0].date = std::chrono::year_month_day{
      std::chrono::year{2026}, std::chrono::month{1}, std::chrono::day{2}};
  return workspace;
}

std::vector<Transaction>& entries(Workspace& workspace, std::size_t history, std::size_t day) {
  return workspace.histories.at(history).days.at(day).transactions;
}

struct Edit {
  std::string_view name;
  std::function<void(Workspace&)> apply;
};

const Edit kEdits[] = {
    {"nothing", [](Workspace&) {}},
    {"a field of an entry",
     [](Workspace& w) { entries(w, 0, 0).at(0).fields["20"].text = "CHANGED"; }},
    {"an amount", [](Workspace& w) { entries(w, 0, 1).at(0).amount = *Decimal::parse("12.50"); }},
    {"a history renamed", [](Workspace& w) { w.histories.at(1).name = "Renamed"; }},
    {"a description cleared", [](Workspace& w) { w.histories.at(0).description.clear(); }},
    {"a history removed", [](Workspace& w) { w.histories.erase(w.histories.begin()); }},
    {"every history removed", [](Workspace& w) { w.histories.clear(); }},
    {"a day removed",
     [](Workspace& w) { w.histories.at(0).days.erase(w.histories[0].days.begin()); }},
    {"the last entry of a day removed",
     [](Workspace& w) { w.histories.at(4).days.at(0).transactions.clear(); }},
    {"an entry removed", [](Workspace& w) { entries(w, 0, 0).erase(entries(w, 0, 0).begin()); }},
    {"an entry moved to another day",
     [](Workspace& w) {
       entries(w, 0, 1).push_back(entries(w, 0, 0).back());
       entries(w, 0, 0).pop_back();
     }},
    {"an entry moved to another history",
     [](Workspace& w) {
       entries(w, 4, 0).push_back(entries(w, 1, 0).front());
       entries(w, 1, 0).erase(entries(w, 1, 0).begin());
     }},
    {"days reordered",
     [](Workspace& w) { std::swap(w.histories.at(0).days.front(), w.histories[0].days.back()); }},
    {"a day moved to another history",
     [](Workspace& w) {
       // into the history that had no days
       w.histories.at(w.histories.size() - 2).days.push_back(w.histories.at(2).days.back());
       w.histories[2].days.pop_back();
     }},
    {"histories reordered",
     [](Workspace& w) { std::swap(w.histories.front(), w.histories.back()); }},
    {"a history added and a day copied into it",
     [](Workspace& w) {
       AccountHistory added{
           "Added", "new", {w.histories.at(0).days.at(0), w.histories.back().days.at(0)}};
       w.histories.insert(w.histories.begin() + 1, std::move(added));
     }},
    {"the settings",
     [](Workspace& w) {
       w.settings.seed = 99;
       w.settings.trailer = true;
     }},
    {"an account and a template",
     [](Workspace& w) {
       w.environments.at(0).users.at(0).accounts.at(0).used = {1, 2};
       w.templates.pop_back();
     }},
};

class SavedParts : public ::testing::Test {
 protected:
  test_support::TempFolder folder_{"quorvane-parts"};
  const fs::path data_ = folder_.path() / "data";
  const fs::path file_ = data_ / "workspace.json";
  const Workspace base_ = base_workspace();
};

TEST_F(SavedParts, PartsMakeUpTheWholeFile) {
  for (const Edit& edit : kEdits) {
    Workspace next = base_;
    edit.apply(next);
    const std::string whole = workspace_to_pretty_json(next);
    const WorkspaceParts parts = workspace_parts(next);
    EXPECT_EQ(workspace_parts_text(parts), whole) << edit.name;
    // The file is written from the pieces and measured against the bounds by the sizes alone.
    const WorkspaceFileText file = workspace_parts_file(parts);
    std::string joined;
    for (std::string_view piece : file.pieces) joined += piece;
    EXPECT_EQ(joined, whole) << edit.name;
    EXPECT_EQ(file.size, whole.size()) << edit.name;
    EXPECT_EQ(file.compact_size, compact_json_size(whole)) << edit.name;
  }
  EXPECT_EQ(workspace_parts_text(workspace_parts(Workspace{})),
            workspace_to_pretty_json(Workspace{}));
}

// Each edit saved as changes on the base writes the bytes a whole save of the edited workspace
// writes, and a second save builds on the state the first one left.
TEST_F(SavedParts, ChangesWriteWhatAWholeSaveWrites) {
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(edit.name);
    SavedWorkspace saved;
    ASSERT_TRUE(saved.save_whole(data_, base_, "a").has_value());
    Workspace next = base_;
    edit.apply(next);
    const Json changes = changes_between(base_, next);
    auto written = saved.save_changes(data_, "a", "b", changes);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_TRUE(written->written);
    EXPECT_EQ(read(file_), workspace_to_pretty_json(next));
    ASSERT_EQ(workspace_from_json(read(file_)), next);

    Workspace then = next;
    then.settings.statement_start = 7;
    ASSERT_TRUE(saved.save_changes(data_, "b", "c", changes_between(next, then)).value().written);
    EXPECT_EQ(read(file_), workspace_to_pretty_json(then));
  }
}

// A save that is not written moves nothing on: a stale base, a part the readers refuse, a
// reference to nothing and a failed write all leave the file and the state as they were.
TEST_F(SavedParts, RefusalsLeaveFileAndStateAlone) {
  SavedWorkspace saved;
  ASSERT_TRUE(saved.save_whole(data_, base_, "a").has_value());
  const std::string before = read(file_);
  Workspace next = base_;
  kEdits[1].apply(next);
  const Json changes = changes_between(base_, next);

  EXPECT_FALSE(saved.save_changes(data_, "other", "b", changes).value().written);
  EXPECT_FALSE(saved.save_changes(data_, "", "b", changes).value().written);

  // A bad day is refused with the text a whole save of the same workspace gives.
  Json bad = changes;
  Json day = workspace_to_value(base_)["histories"][0]["days"][0];
  day["date"] = "2026-13-01";
  bad["histories"][0] = Json{{"history", 0}, {"days", Json::array({day})}};
  Json whole = workspace_to_value(base_);
  whole["histories"][0]["days"][0] = day;
  const auto whole_error = workspace_from_value(whole);
  ASSERT_FALSE(whole_error.has_value());
  EXPECT_EQ(saved.save_changes(data_, "a", "b", bad).error(), whole_error.error());

  const std::pair<Json, std::string> malformed[] = {
      {Json::array(), "they are not an object"},
      {Json{{"top", 0}}, "\"histories\" is no list"},
      {Json{{"top", 1}, {"histories", Json::array()}}, "it names workspace part 1"},
      {Json{{"top", 0}, {"histories", Json::array({99})}}, "it names history 99"},
      {Json{{"top", 0}, {"histories", Json::array({-1})}}, "it names history -1"},
      {Json{{"top", 0},
            {"histories", Json::array({Json{{"history", 0}, {"days", Json::array({100000})}}})}},
       "it names day 100000"},
      {Json{{"top", 0}, {"histories", Json::array({Json{{"history", 0}}})}},
       "a history's \"days\" is no list"},
      {Json{{"top", 0}, {"histories", Json::array({"x"})}}, "a history is no object"},
      {Json{{"top", workspace_to_value(base_)}, {"histories", Json::array()}},
       "the workspace's own part holds histories"},
      {Json{{"top", 0},
            {"histories", Json::array({Json{{"history", workspace_to_value(base_)["histories"][0]},
                                            {"days", Json::array()}}})}},
       "a history's own part holds days"},
  };
  for (const auto& [request, reason] : malformed) {
    auto refused = saved.save_changes(data_, "a", "b", request);
    ASSERT_FALSE(refused.has_value()) << request;
    EXPECT_NE(refused.error().find(reason), std::string::npos) << refused.error();
  }
  EXPECT_EQ(read(file_), before);
  EXPECT_EQ(saved.save_changes(data_, "a", "b", Json{{"histories", Json::array()}}).error(),
            "invalid type: null, expected struct Workspace");

  // Many references to one large day would make a file beyond the bound: refused as it grows.
  Json huge{{"top", 0},
            {"histories", Json::array({Json{{"history", 0}, {"days", Json::array()}}})}};
  for (int i = 0; i < 2000; ++i) huge["histories"][0]["days"].push_back(0);
  const std::string refused = saved.save_changes(data_, "a", "b", huge, {100000, 100000}).error();
  EXPECT_NE(refused.find("the workspace is too large to save"), std::string::npos) << refused;
  // The compact JSON is measured from the parts' own sizes, to the byte.
  const std::uint64_t compact = compact_json_size(workspace_to_pretty_json(next));
  const std::string beyond_json =
      saved.save_changes(data_, "a", "b", changes, {std::uint64_t{1} << 30, compact - 1}).error();
  EXPECT_NE(beyond_json.find(fmt::format("it would take {} bytes as JSON", compact)),
            std::string::npos)
      << beyond_json;

  // A write that fails (the file replaced by a FIFO) keeps the state: the next save on the same
  // base writes everything since.
  fs::remove(file_);
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  {
    test_support::FifoHangGuard guard(file_);
    EXPECT_FALSE(saved.save_changes(data_, "a", "b", changes).has_value());
  }
  EXPECT_TRUE(fs::is_fifo(file_));
  fs::remove(file_);
  EXPECT_FALSE(fs::exists(file_));
  Workspace later = next;
  kEdits[16].apply(later);
  ASSERT_TRUE(saved.save_changes(data_, "a", "c", changes_between(base_, later)).value().written);
  EXPECT_EQ(read(file_), workspace_to_pretty_json(later));
  EXPECT_FALSE(saved.save_changes(data_, "b", "d", changes).value().written);
}

// A history of the last save is kept at most once, whole or by its own part: [1, 1] would write
// two histories of one name. Histories that read alike are one part held as often as the last
// save holds it, and the page, which finds a part by its text at its first place, names the first
// of them for each; days, and parts given whole, may repeat anything.
TEST_F(SavedParts, ChangesKeepEachHistoryOfTheLastSaveOnce) {
  Workspace twins = base_;
  twins.histories.push_back(twins.histories.at(0));
  const std::size_t twin = twins.histories.size() - 1;
  auto own = [](std::size_t history) {
    return Json{{"history", history}, {"days", Json::array()}};
  };
  auto listing = [](std::vector<Json> histories) {
    return Json{{"top", 0}, {"histories", std::move(histories)}};
  };
  const std::pair<Json, std::string> refused[] = {
      {listing({1, 1}), "it keeps history 1 of the last save twice, and that save holds it once"},
      {listing({2, 0, 1, 2}),
       "it keeps history 2 of the last save twice, and that save holds it once"},
      {listing({1, own(1)}),
       "it names the own part of history 1 of the last save twice, and that save holds it once"},
      {listing({own(1), 1}),
       "it names the own part of history 1 of the last save twice, and that save holds it once"},
      {listing({own(2), 0, own(2)}),
       "it names the own part of history 2 of the last save twice, and that save holds it once"},
      {listing({0, twin, 0}),
       "it keeps history 0 of the last save, or one that reads alike, 3 times, and that save holds "
       "it twice"},
      {listing({twin, own(0), own(twin)}),
       fmt::format("it names the own part of history {} of the last save, or one that reads "
                   "alike, 3 times, and that save holds it twice",
                   twin)},
  };
  SavedWorkspace saved;
  ASSERT_TRUE(saved.save_whole(data_, twins, "a").has_value());
  const std::string before = read(file_);
  for (const auto& [changes, reason] : refused) {
    auto refusal = saved.save_changes(data_, "a", "b", changes);
    ASSERT_FALSE(refusal.has_value()) << changes;
    EXPECT_EQ(refusal.error(), fmt::format("the changes to save cannot be read: {}", reason));
    EXPECT_EQ(read(file_), before) << changes;
  }

  // What the page sends for workspaces that hold histories alike.
  Workspace copy_changed = twins;  // the copy differs by a day; both have one name
  copy_changed.histories.back().days.pop_back();
  const std::tuple<std::string_view, Workspace, std::function<void(Workspace&)>> accepted[] = {
      {"two histories alike, both kept", twins, [](Workspace& w) { w.settings.seed = 5; }},
      {"the second of two of one name changed and put first", copy_changed,
       [](Workspace& w) {
         w.histories.back().days.at(0).transactions.clear();
         std::rotate(w.histories.begin(), w.histories.end() - 1, w.histories.end());
       }},
      {"a history added with the name of a kept one and its days", base_,
       [](Workspace& w) {
         w.histories.push_back(w.histories.at(0));
         w.histories.back().description = "another";
       }},
  };
  for (const auto& [name, base, edit] : accepted) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(saved.save_whole(data_, base, "a").has_value());
    Workspace next = base;
    edit(next);
    auto written = saved.save_changes(data_, "a", "b", changes_between(base, next));
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_TRUE(written->written);
    EXPECT_EQ(read(file_), workspace_to_pretty_json(next));
  }
}

// The host commands: a whole save with a label keeps the parts, changes build on it, and a reset
// or a whole save without a label leaves nothing to build on.
// A write that the system cuts short and then refuses (here the file size limit, which first
// writes what fits and then fails) is reported with the system's reason, leaves the old file and
// no temporary one, and the next save writes every change since. Run in a child process, whose
// limit goes with it.
TEST_F(SavedParts, AWriteCutShortLeavesTheOldFile) {
  SavedWorkspace saved;
  ASSERT_TRUE(saved.save_whole(data_, base_, "a").has_value());
  const std::string before = read(file_);
  Workspace next = base_;
  for (int i = 0; i < 40; ++i) next.histories.at(0).days.push_back(next.histories[0].days.at(0));
  const std::string expected = workspace_to_pretty_json(next);
  ASSERT_GT(expected.size(), 2 * before.size());

  const std::string out = test_support::child_report([&] {
    std::string out;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    rlimit low = limit;
    low.rlim_cur = before.size() + 1001;
    ::setrlimit(RLIMIT_FSIZE, &low);
    auto cut = saved.save_changes(data_, "a", "b", changes_between(base_, next));
    out += cut ? std::string("saved\n") : cut.error() + "\n";
    out += read(file_) == before ? "old file\n" : "file changed\n";
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(data_)) files += entry.exists() ? 1 : 0;
    out += fmt::format("{} files\n", files);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto again = saved.save_changes(data_, "a", "c", changes_between(base_, next));
    out += again && again->written && read(file_) == expected ? "written\n" : "not written\n";
    return out;
  });
  EXPECT_EQ(out, "File too large\nold file\n1 files\nwritten\n");
}

TEST_F(SavedParts, HostCommandsSpeakTheProtocol) {
  api::WorkspaceSaves saves;
  const fs::path output = folder_.path() / "out";
  auto run = [&](std::string_view name, Json args) {
    return api::call_host_command(data_, output, saves, name, args);
  };
  Workspace next = base_;
  kEdits[3].apply(next);
  Json changes = changes_between(base_, next);
  auto with = [](Json changes, std::string base, std::string label) {
    changes["base"] = std::move(base);
    changes["label"] = std::move(label);
    return changes;
  };
  EXPECT_EQ(run("saveWorkspaceChanges", with(changes, "a", "b")).value(), Json(false));
  EXPECT_FALSE(fs::exists(file_));
  ASSERT_EQ(
      run("saveWorkspace", {{"workspace", workspace_to_value(base_)}, {"label", "a"}}).value(),
      Json(nullptr));
  EXPECT_EQ(run("saveWorkspaceChanges", with(changes, "a", "")).error(),
            "argument \"label\" is missing");
  EXPECT_EQ(run("saveWorkspaceChanges", with(changes, "a", std::string(129, 'x'))).error(),
            "argument \"label\" is longer than 128 bytes");
  EXPECT_EQ(run("saveWorkspaceChanges", with(changes, "a", "b")).value(), Json(true));
  EXPECT_EQ(read(file_), workspace_to_pretty_json(next));
  EXPECT_EQ(run("saveWorkspaceChanges", with(changes, "a", "c")).value(), Json(false));

  ASSERT_TRUE(run("resetWorkspace", nullptr).has_value());
  const std::string reset = read(file_);
  EXPECT_EQ(run("saveWorkspaceChanges", with(changes, "b", "c")).value(), Json(false));
  EXPECT_EQ(read(file_), reset);

  ASSERT_TRUE(run("saveWorkspace", {{"workspace", workspace_to_value(base_)}, {"label", "d"}}));
  ASSERT_TRUE(run("saveWorkspace", {{"workspace", workspace_to_value(next)}}).has_value());
  EXPECT_EQ(run("saveWorkspaceChanges", with(changes, "d", "e")).value(), Json(false));
  EXPECT_EQ(read(file_), workspace_to_pretty_json(next));
}

// Loading with a label holds what a whole save of the loaded workspace would hold: the first
// save of changes then writes the bytes of a whole save, whatever the file looked like before,
// whether the parts were built after the answer or by that save itself.
TEST_F(SavedParts, ChangesAfterALabelledLoadWriteWhatAWholeSaveWrites) {
  const fs::path output = folder_.path() / "out";
  const Json base_value = workspace_to_value(base_);
  const std::pair<std::string_view, std::string> files[] = {
      {"as saves write it", workspace_to_pretty_json(base_)},
      {"on one line, keys in byte order", base_value.dump()},
      {"indented by four", base_value.dump(4)},
      {"damaged", "{\"format\": 1, \"histories\": ["},
  };
  bool built_after_answer = false;
  for (const auto& [layout, text] : files) {
    for (const std::size_t edit : {0, 1, 14, 16}) {
      built_after_answer = !built_after_answer;
      SCOPED_TRACE(fmt::format("{}, {}, built {}", layout, kEdits[edit].name,
                               built_after_answer ? "after the answer" : "by the save"));
      fs::remove_all(data_);
      fs::create_directories(data_);
      { std::ofstream(file_, std::ios::binary) << text; }
      api::WorkspaceSaves saves;
      std::string out;
      auto answered = api::call_host_command_text(data_, output, saves, "loadWorkspace",
                                                  Json{{"label", "L"}}, out);
      ASSERT_TRUE(answered && *answered);
      const Json answer = Json::parse(out);
      EXPECT_EQ(answer["warning"].is_string(), layout == "damaged");
      auto loaded = workspace_from_value(answer["workspace"]);
      ASSERT_TRUE(loaded.has_value()) << loaded.error();
      if (built_after_answer) saves.build_loaded_parts();

      Workspace next = *loaded;
      kEdits[edit].apply(next);
      Json changes = changes_between(*loaded, next);
      changes["base"] = "L";
      changes["label"] = "M";
      auto written = api::call_host_command(data_, output, saves, "saveWorkspaceChanges", changes);
      ASSERT_TRUE(written.has_value()) << written.error();
      EXPECT_EQ(*written, Json(true));
      EXPECT_EQ(read(file_), workspace_to_pretty_json(next));

      Workspace then = next;
      then.settings.statement_start = 7;
      ASSERT_TRUE(saves.save_changes(data_, "M", "N", changes_between(next, then)).value().written);
      EXPECT_EQ(read(file_), workspace_to_pretty_json(then));
    }
  }
}

// A load with a label replaces whatever state was held; one without leaves it; a whole save
// afterwards makes the loaded label stale. The value path, taken when the text path cannot write
// the workspace, reads the label the same way and holds nothing.
TEST_F(SavedParts, LoadedLabelAndStaleOnes) {
  api::WorkspaceSaves saves;
  const fs::path output = folder_.path() / "out";
  auto load = [&](Json args) -> std::expected<void, std::string> {
    std::string out;
    auto answered = api::call_host_command_text(data_, output, saves, "loadWorkspace", args, out);
    if (!answered) return std::unexpected(std::string("not answered as text"));
    return *answered;
  };
  Workspace next = base_;
  kEdits[1].apply(next);
  Json changes = changes_between(base_, next);
  auto on = [&](std::string base, std::string label) {
    Json with = changes;
    with["base"] = std::move(base);
    with["label"] = std::move(label);
    return api::call_host_command(data_, output, saves, "saveWorkspaceChanges", with).value();
  };
  ASSERT_TRUE(saves.save_whole(data_, base_, "a").has_value());
  const std::string before = read(file_);

  const std::string too_long(129, 'x');
  EXPECT_EQ(load({{"label", too_long}}).error(), "argument \"label\" is longer than 128 bytes");
  EXPECT_EQ(
      api::call_host_command(data_, output, saves, "loadWorkspace", {{"label", too_long}}).error(),
      "argument \"label\" is longer than 128 bytes");
  ASSERT_TRUE(load({{"label", "L"}}).has_value());
  EXPECT_EQ(on("a", "b"), Json(false));
  EXPECT_EQ(read(file_), before);
  ASSERT_TRUE(load(nullptr).has_value());
  ASSERT_TRUE(load({{"label", 5}}).has_value());
  ASSERT_TRUE(api::call_host_command(data_, output, saves, "loadWorkspace", {{"label", "V"}}));
  EXPECT_EQ(on("V", "b"), Json(false));
  EXPECT_EQ(on("L", "b"), Json(true));
  EXPECT_EQ(read(file_), workspace_to_pretty_json(next));

  ASSERT_TRUE(load({{"label", "L2"}}).has_value());
  ASSERT_TRUE(saves.save_whole(data_, base_, "c").has_value());
  EXPECT_EQ(on("L2", "d"), Json(false));
  EXPECT_EQ(read(file_), workspace_to_pretty_json(base_));
}

}  // namespace
}  // namespace quorvane::workspace
