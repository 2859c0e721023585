// The parts are cut where the pretty writer would put a list's value: a record is written with
// the slot's key and no value, and the text splits at that point. A list put together from its
// items follows the writer's own layout (one item per line, two spaces a level, "[]" when empty),
// so the parts make up exactly the bytes of the whole text.
#include "workspace/saved_parts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <utility>

#include "workspace/json_text.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::workspace {
namespace {

// Where each part stands in the file: the workspace's object is level 0, its list of histories
// opens at level 1, a history's object stands at 2, its list of days opens at 3 and a day's
// object stands at 4.
constexpr std::size_t kHistoriesLevel = 1;
constexpr std::size_t kHistoryDepth = 2;
constexpr std::size_t kDaysLevel = 3;
constexpr std::size_t kDayDepth = 4;

constexpr std::string_view kHistoriesKey = "histories";
constexpr std::string_view kDaysKey = "days";

// The record's text at `depth`, cut where the value of `slot` (a list written always) belongs.
template <DeclaredRecord R>
TextAround pretty_around(const R& record, std::string_view slot, std::size_t depth) {
  PrettyWriter out(0, depth);
  std::size_t mark = 0;
  out.begin_object();
  record_detail::for_each_field<R>([&](const auto& field) {
    const auto& member = record.*(field.member);
    if (field.written == Written::WhenSet && !is_set(member)) return;
    out.key(field.key);
    if (field.key == slot) {
      mark = out.size();
    } else {
      write_pretty(out, member);
    }
  });
  out.end_object();
  const std::uint64_t compact = out.size() - out.layout();
  std::string text = out.take();
  return TextAround{text.substr(0, mark), text.substr(mark), compact};
}

PartText day_text(const HistoryDay& day) {
  PrettyWriter out(pretty_size_bound(day, kDayDepth), kDayDepth);
  write_pretty(out, day);
  // The bound reserves several times the text; a part is kept from save to save, so it keeps
  // only the room it takes.
  const std::uint64_t compact = out.size() - out.layout();
  std::string text = out.take();
  text.shrink_to_fit();
  return std::make_shared<const SavedText>(SavedText{std::move(text), compact});
}

PartAround history_around(const AccountHistory& history) {
  return std::make_shared<const TextAround>(pretty_around(history, kDaysKey, kHistoryDepth));
}

PartAround workspace_around(const Workspace& workspace) {
  return std::make_shared<const TextAround>(pretty_around(workspace, kHistoriesKey, 0));
}

// The bytes of a list at `level` of `count` items that take `items` bytes together.
std::uint64_t list_size(std::size_t count, std::uint64_t items, std::size_t level) {
  if (count == 0) return 2;
  return items + count * (2 + 2 * (level + 1)) + 1 + 2 * level + 1;
}

// The same as compact JSON: the brackets and the commas between the items.
std::uint64_t compact_list_size(std::size_t count, std::uint64_t items) {
  if (count == 0) return 2;
  return items + count + 1;
}

// What stands between the items of a non-empty list at a level: "[" and the line break before
// the first, "," and the line break before each other, the line break and "]" after the last.
struct ListMarks {
  std::string open;
  std::string next;
  std::string close;
};

const ListMarks& list_marks(std::size_t level) {
  static const std::array<ListMarks, kDaysLevel + 1> kMarks = [] {
    std::array<ListMarks, kDaysLevel + 1> marks;
    for (std::size_t at = 0; at < marks.size(); ++at) {
      const std::string item_break = "\n" + std::string(2 * (at + 1), ' ');
      marks[at] = {"[" + item_break, "," + item_break, "\n" + std::string(2 * at, ' ') + "]"};
    }
    return marks;
  }();
  return kMarks.at(level);
}

void append_indent(std::string& out, std::size_t level) {
  out += '\n';
  out.append(2 * level, ' ');
}

template <class Items, class Append>
void append_list(std::string& out, const Items& items, std::size_t level, Append&& append_item) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ',';
    first = false;
    append_indent(out, level + 1);
    append_item(item);
  }
  append_indent(out, level);
  out += ']';
}

std::uint64_t history_size(const HistoryParts& history) {
  std::uint64_t days = 0;
  for (const PartText& day : history.days) days += day->text.size();
  return history.around->before.size() + history.around->after.size() +
         list_size(history.days.size(), days, kDaysLevel);
}

std::uint64_t history_compact_size(const HistoryParts& history) {
  std::uint64_t days = 0;
  for (const PartText& day : history.days) days += day->compact_size;
  return history.around->compact_size + compact_list_size(history.days.size(), days);
}

// Appends the pieces of a list at `level`, each item's by `add_item`.
template <class Items, class AddItem>
void add_list(std::vector<std::string_view>& pieces, const Items& items, std::size_t level,
              AddItem&& add_item) {
  static constexpr std::string_view kEmpty = "[]";
  if (items.empty()) {
    pieces.push_back(kEmpty);
    return;
  }
  const ListMarks& marks = list_marks(level);
  bool first = true;
  for (const auto& item : items) {
    pieces.push_back(first ? marks.open : marks.next);
    first = false;
    add_item(item);
  }
  pieces.push_back(marks.close);
}

std::string bad_changes(std::string_view why) {
  return fmt::format("the changes to save cannot be read: {}", why);
}

// A member of the changes, null when it is missing (read as a whole save reads a missing value).
const Json& member(const Json& object, std::string_view key) {
  static const Json kNull;
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

// A number stands for a part of the last save; any other value is the part itself.
bool is_reference(const Json& value) { return value.is_number_integer(); }

std::expected<std::size_t, std::string> reference(const Json& value, std::size_t count,
                                                  std::string_view what) {
  // A number read from text is unsigned when it has no sign; one built in memory may be signed.
  if (value.is_number_unsigned() || value.get<std::int64_t>() >= 0) {
    const auto index = value.get<std::uint64_t>();
    if (index < count) return static_cast<std::size_t>(index);
  }
  return std::unexpected(bad_changes(
      fmt::format("it names {} {} of the last save, which holds {}", what, value.dump(), count)));
}

std::expected<PartAround, std::string> read_top(const WorkspaceParts& base, const Json& value) {
  if (is_reference(value)) {
    auto index = reference(value, 1, "workspace part");
    if (!index) return std::unexpected(std::move(index.error()));
    return base.around;
  }
  auto workspace = workspace_from_value(value);
  if (!workspace) return std::unexpected(std::move(workspace.error()));
  if (!workspace->histories.empty()) {
    return std::unexpected(bad_changes("the workspace's own part holds histories"));
  }
  return workspace_around(*workspace);
}

// "once", "twice", "three times": how often a part is named.
std::string times(std::size_t count) {
  if (count == 1) return "once";
  if (count == 2) return "twice";
  return fmt::format("{} times", count);
}

bool same_around(const PartAround& a, const PartAround& b) {
  return a == b || (a->before == b->before && a->after == b->after);
}

bool same_history(const HistoryParts& a, const HistoryParts& b) {
  return same_around(a.around, b.around) &&
         std::ranges::equal(a.days, b.days, [](const PartText& x, const PartText& y) {
           return x == y || x->text == y->text;
         });
}

std::size_t mix(std::size_t hash, std::size_t more) {
  return hash ^ (more + 0x9e3779b97f4a7c15U + (hash << 6) + (hash >> 2));
}

// Which histories of the last save read alike, each given as the first of them: by their own
// part, and whole. Found by hashing, so that the work stays linear in the text however many
// histories the last save holds.
struct AlikeHistories {
  std::vector<std::size_t> own;
  std::vector<std::size_t> whole;
};

AlikeHistories alike_histories(const std::vector<HistoryParts>& histories) {
  using Firsts = std::unordered_map<std::size_t, std::vector<std::size_t>>;
  const std::hash<std::string_view> hash;
  auto first_alike = [&](Firsts& firsts, std::size_t key, std::size_t index, auto same) {
    std::vector<std::size_t>& known = firsts[key];
    for (const std::size_t first : known) {
      if (same(histories[first], histories[index])) return first;
    }
    known.push_back(index);
    return index;
  };
  AlikeHistories alike;
  Firsts own_firsts;
  Firsts whole_firsts;
  for (std::size_t i = 0; i < histories.size(); ++i) {
    const HistoryParts& history = histories[i];
    std::size_t key = mix(hash(history.around->before), hash(history.around->after));
    alike.own.push_back(first_alike(own_firsts, key, i, [](const auto& a, const auto& b) {
      return same_around(a.around, b.around);
    }));
    for (const PartText& day : history.days) key = mix(key, hash(day->text));
    alike.whole.push_back(first_alike(whole_firsts, key, i, same_history));
  }
  return alike;
}

// The histories of the last save that the changes name, to check that each is kept at most
// once: [1, 1] would make two histories of one name, which the page never sends. Histories that
// read alike are one part held as often as the last save holds it: the page finds a part by its
// text, at the first place that holds it, and so names that place for each of them.
class NamedHistories {
 public:
  explicit NamedHistories(std::size_t count) : named_(count, false) {}

  // A history kept as it is.
  void kept(std::size_t index) { name(index, true); }
  // A history's own part, its days given.
  void own_part(std::size_t index) { name(index, false); }

  std::expected<void, std::string> check(const std::vector<HistoryParts>& histories) const {
    if (!repeated_) return {};
    const AlikeHistories alike = alike_histories(histories);
    std::vector<std::size_t> own_held(histories.size());
    std::vector<std::size_t> whole_held(histories.size());
    for (std::size_t i = 0; i < histories.size(); ++i) {
      ++own_held[alike.own[i]];
      ++whole_held[alike.whole[i]];
    }
    std::vector<std::size_t> own_named(histories.size());
    std::vector<std::size_t> whole_named(histories.size());
    for (const auto& [index, whole] : names_) {
      const std::size_t own = alike.own[index];
      if (whole && ++whole_named[alike.whole[index]] > whole_held[alike.whole[index]]) {
        return refusal("keeps history", index, whole_named[alike.whole[index]],
                       whole_held[alike.whole[index]]);
      }
      if (++own_named[own] > own_held[own]) {
        return refusal("names the own part of history", index, own_named[own], own_held[own]);
      }
    }
    return {};
  }

 private:
  void name(std::size_t index, bool whole) {
    names_.emplace_back(index, whole);
    if (named_[index]) repeated_ = true;
    named_[index] = true;
  }

  static std::unexpected<std::string> refusal(std::string_view what, std::size_t index,
                                              std::size_t named, std::size_t held) {
    return std::unexpected(bad_changes(fmt::format(
        "it {} {} of the last save{} {}, and that save holds it {}", what, index,
        held > 1 ? ", or one that reads alike," : "", times(named), times(held))));
  }

  std::vector<bool> named_;
  std::vector<std::pair<std::size_t, bool>> names_;  // in the order named; true: kept whole
  bool repeated_ = false;
};

class ChangeReader {
 public:
  ChangeReader(const WorkspaceParts& base, const WorkspaceBounds& bounds)
      : base_(base), bounds_(bounds), named_(base.histories.size()) {
    for (const HistoryParts& history : base.histories) {
      for (const PartText& day : history.days) base_days_.push_back(&day);
    }
  }

  std::expected<WorkspaceParts, std::string> read(const Json& changes) {
    if (!changes.is_object()) return std::unexpected(bad_changes("they are not an object"));
    WorkspaceParts parts;
    auto top = read_top(base_, member(changes, "top"));
    if (!top) return std::unexpected(std::move(top.error()));
    parts.around = std::move(*top);
    size_ = parts.around->before.size() + parts.around->after.size();
    const Json& histories = member(changes, kHistoriesKey);
    if (!histories.is_array()) return std::unexpected(bad_changes("\"histories\" is no list"));
    parts.histories.reserve(histories.size());
    for (const Json& item : histories) {
      auto history = read_history(item);
      if (!history) return std::unexpected(std::move(history.error()));
      parts.histories.push_back(std::move(*history));
    }
    if (auto once = named_.check(base_.histories); !once) {
      return std::unexpected(std::move(once.error()));
    }
    return parts;
  }

 private:
  std::expected<HistoryParts, std::string> read_history(const Json& item) {
    if (is_reference(item)) {
      auto index = reference(item, base_.histories.size(), "history");
      if (!index) return std::unexpected(std::move(index.error()));
      named_.kept(*index);
      size_ += history_size(base_.histories[*index]);
      if (size_ > bounds_.file_bytes) return too_large();
      return base_.histories[*index];
    }
    if (!item.is_object()) return std::unexpected(bad_changes("a history is no object"));
    HistoryParts history;
    const Json& own = member(item, "history");
    if (is_reference(own)) {
      auto index = reference(own, base_.histories.size(), "history");
      if (!index) return std::unexpected(std::move(index.error()));
      named_.own_part(*index);
      history.around = base_.histories[*index].around;
    } else {
      auto read = account_history_from_value(own);
      if (!read) return std::unexpected(std::move(read.error()));
      if (!read->days.empty()) {
        return std::unexpected(bad_changes("a history's own part holds days"));
      }
      history.around = history_around(*read);
    }
    const Json& days = member(item, kDaysKey);
    if (!days.is_array()) return std::unexpected(bad_changes("a history's \"days\" is no list"));
    history.days.reserve(days.size());
    for (const Json& day : days) {
      if (is_reference(day)) {
        auto index = reference(day, base_days_.size(), "day");
        if (!index) return std::unexpected(std::move(index.error()));
        history.days.push_back(*base_days_[*index]);
      } else {
        auto read = from_value<HistoryDay>(day);
        if (!read) return std::unexpected(std::move(read.error()));
        history.days.push_back(day_text(*read));
      }
      // References cost a few bytes each but may stand for a large day: the file they would
      // make is measured as it grows, before it is ever put together.
      size_ += history.days.back()->text.size();
      if (size_ > bounds_.file_bytes) return too_large();
    }
    size_ += history.around->before.size() + history.around->after.size();
    if (size_ > bounds_.file_bytes) return too_large();
    return history;
  }

  std::unexpected<std::string> too_large() const {
    return std::unexpected(fmt::format(
        "the workspace is too large to save: its file would take more than {} bytes, and a "
        "workspace file may take at most {} bytes",
        size_, bounds_.file_bytes));
  }

  const WorkspaceParts& base_;
  const WorkspaceBounds& bounds_;
  std::vector<const PartText*> base_days_;
  NamedHistories named_;
  std::uint64_t size_ = 0;
};

}  // namespace

WorkspaceParts workspace_parts(const Workspace& workspace) {
  WorkspaceParts parts;
  parts.around = workspace_around(workspace);
  parts.histories.reserve(workspace.histories.size());
  for (const AccountHistory& history : workspace.histories) {
    HistoryParts& out = parts.histories.emplace_back();
    out.around = history_around(history);
    out.days.reserve(history.days.size());
    for (const HistoryDay& day : history.days) out.days.push_back(day_text(day));
  }
  return parts;
}

std::uint64_t workspace_parts_size(const WorkspaceParts& parts) {
  std::uint64_t histories = 0;
  for (const HistoryParts& history : parts.histories) histories += history_size(history);
  return parts.around->before.size() + parts.around->after.size() +
         list_size(parts.histories.size(), histories, kHistoriesLevel);
}

std::string workspace_parts_text(const WorkspaceParts& parts) {
  std::string out;
  out.reserve(workspace_parts_size(parts));
  out += parts.around->before;
  append_list(out, parts.histories, kHistoriesLevel, [&out](const HistoryParts& history) {
    out += history.around->before;
    append_list(out, history.days, kDaysLevel, [&out](const PartText& day) { out += day->text; });
    out += history.around->after;
  });
  out += parts.around->after;
  return out;
}

WorkspaceFileText workspace_parts_file(const WorkspaceParts& parts) {
  WorkspaceFileText file;
  std::size_t days = 0;
  for (const HistoryParts& history : parts.histories) days += history.days.size();
  file.pieces.reserve(2 * days + 6 * parts.histories.size() + 4);
  std::uint64_t compact_histories = 0;
  file.pieces.push_back(parts.around->before);
  add_list(file.pieces, parts.histories, kHistoriesLevel, [&](const HistoryParts& history) {
    file.pieces.push_back(history.around->before);
    add_list(file.pieces, history.days, kDaysLevel,
             [&](const PartText& day) { file.pieces.push_back(day->text); });
    file.pieces.push_back(history.around->after);
    compact_histories += history_compact_size(history);
  });
  file.pieces.push_back(parts.around->after);
  file.size = workspace_parts_size(parts);
  file.compact_size =
      parts.around->compact_size + compact_list_size(parts.histories.size(), compact_histories);
  return file;
}

std::expected<WorkspaceParts, std::string> apply_workspace_changes(const WorkspaceParts& base,
                                                                   const Json& changes,
                                                                   const WorkspaceBounds& bounds) {
  return ChangeReader(base, bounds).read(changes);
}

std::expected<SaveOutcome, std::string> SavedWorkspace::save_whole(
    const std::filesystem::path& data_dir, const Workspace& workspace, std::string_view label,
    const WorkspaceBounds& bounds) {
  std::lock_guard lock(mutex_);
  if (label.empty()) {
    auto saved = save_workspace(data_dir, workspace, bounds, file_);
    if (!saved) return std::unexpected(std::move(saved.error()));
    // The file no longer holds the state kept, so no change may build on it.
    forget();
    file_ = saved->file;
    return SaveOutcome{true, std::move(saved->warning)};
  }
  WorkspaceParts parts = workspace_parts(workspace);
  auto saved = save_workspace_pieces(data_dir, workspace_parts_file(parts), bounds, file_);
  if (!saved) return std::unexpected(std::move(saved.error()));
  label_ = label;
  parts_ = std::move(parts);
  loaded_.reset();
  file_ = saved->file;
  return SaveOutcome{true, std::move(saved->warning)};
}

std::expected<SaveOutcome, std::string> SavedWorkspace::save_changes(
    const std::filesystem::path& data_dir, std::string_view base, std::string_view label,
    const Json& changes, const WorkspaceBounds& bounds) {
  std::lock_guard lock(mutex_);
  if (label_.empty() || base != label_) return SaveOutcome{};
  build_loaded_parts_locked();
  auto parts = apply_workspace_changes(parts_, changes, bounds);
  if (!parts) return std::unexpected(std::move(parts.error()));
  auto saved = save_workspace_pieces(data_dir, workspace_parts_file(*parts), bounds, file_);
  if (!saved) return std::unexpected(std::move(saved.error()));
  // Only a written file moves the state on: after a failure the next save builds on the same
  // state and so carries every change still pending.
  label_ = label;
  parts_ = std::move(*parts);
  file_ = saved->file;
  return SaveOutcome{true, std::move(saved->warning)};
}

std::expected<ResetWorkspace, std::string> SavedWorkspace::reset(
    const std::filesystem::path& data_dir, const std::filesystem::path& output_dir) {
  std::lock_guard lock(mutex_);
  auto reset = reset_workspace(data_dir, output_dir, file_);
  if (!reset) return reset;
  forget();
  file_ = reset->saved.file;
  return reset;
}

void SavedWorkspace::hold_loaded(std::string_view label, Workspace workspace,
                                 const support::FileIdentity& file) {
  std::lock_guard lock(mutex_);
  label_ = label;
  parts_ = {};
  loaded_ = std::move(workspace);
  file_ = file;
}

void SavedWorkspace::note_loaded(const support::FileIdentity& file) {
  std::lock_guard lock(mutex_);
  file_ = file;
}

void SavedWorkspace::build_loaded_parts() {
  std::lock_guard lock(mutex_);
  build_loaded_parts_locked();
}

bool SavedWorkspace::loaded_parts_pending() {
  // Whoever holds the lock now is building the parts or saving, which builds them first.
  std::unique_lock lock(mutex_, std::try_to_lock);
  return lock.owns_lock() && loaded_.has_value();
}

HandedLoad SavedWorkspace::hand_over_load() {
  std::lock_guard lock(mutex_);
  HandedLoad taken{std::move(loaded_), file_};
  forget();
  file_.reset();
  return taken;
}

void SavedWorkspace::hold_handed_load(std::string_view label, HandedLoad load) {
  std::lock_guard lock(mutex_);
  if (!label.empty() && load.workspace) {
    label_ = label;
    parts_ = {};
    loaded_ = std::move(load.workspace);
  }
  file_ = load.file;
}

void SavedWorkspace::forget() {
  label_.clear();
  parts_ = {};
  loaded_.reset();
}

void SavedWorkspace::build_loaded_parts_locked() {
  if (!loaded_) return;
  parts_ = workspace_parts(*loaded_);
  loaded_.reset();
}

}  // namespace quorvane::workspace
