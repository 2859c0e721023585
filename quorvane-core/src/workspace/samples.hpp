// The built-in sample workspace: five environments with twelve users and their accounts, eight
// account histories, 32 message templates, three parameters and default settings, built from
// literals. A first start, a damaged workspace file and the user's reset all fall back to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "workspace/model.hpp"

namespace quorvane::workspace {

// The sample workspace with an empty output folder; the same on every call.
Workspace sample_workspace();
// The same with `output_folder` as the settings' output folder (bytes that are not UTF-8 become
// U+FFFD).
Workspace sample_workspace_with_output_folder(const std::filesystem::path& output_folder);

// The eight sample histories in order.
std::vector<AccountHistory> sample_histories();
// The standard set of five accounts of user number n.
std::vector<Account> sample_accounts(std::uint32_t n);
Account sample_account(std::string_view bic, std::string_view number, std::string_view currency,
                       std::string_view history);
// A template whose tags are sorted into the structure order of its message type.
MessageTemplate sample_template(std::string_view name, MessageType mt, std::string_view description,
                                std::vector<Tag> tags);

// A history under construction: entries go to the current (last added) day with ids from 0.
struct SampleHistory {
  AccountHistory history;
  std::uint64_t next_id = 0;

  void add_day(std::chrono::year_month_day date);
};
// Appends an entry with the next id, the default fields of `mt` and nothing else set to the
// current day (a day must have been added); the caller sets amounts and items on the answer.
Transaction& add_sample_entry(SampleHistory& history, MessageType mt,
                              std::string_view template_name);

}  // namespace quorvane::workspace
