// CSV text -> accounts, dataset and history import, and export -> import. The first byte picks
// the import (and, for datasets and histories, whether the records start empty or from the
// sample workspace); the rest is the file. A failed import names its row ("line {}: ...") or
// the parse error and leaves the records as they were; a successful one exports a text that
// imports into empty records as the same records and exports again as the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.hpp"
#include "workspace/csvio.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_value.hpp"

namespace {

using namespace quorvane;

// Accepted (fuzz/findings/README.md, "csv-empty-account-row"): an account whose four fields are
// all empty is exported as the row ",,,", which the dialect reads as a blank row and drops; such
// an account names nothing, so its round trip is not checked.
bool has_blank_account(std::span<const workspace::Account> accounts) {
  for (const workspace::Account& account : accounts) {
    if (account.bic.empty() && account.number.empty() && account.currency.empty() &&
        account.history.empty()) {
      return true;
    }
  }
  return false;
}

bool has_blank_account(std::span<const workspace::Environment> environments) {
  for (const workspace::Environment& environment : environments) {
    for (const workspace::User& user : environment.users) {
      if (environment.name.empty() && user.name.empty() && has_blank_account(user.accounts)) {
        return true;
      }
    }
  }
  return false;
}

const workspace::Workspace& sample() {
  static const workspace::Workspace workspace = workspace::sample_workspace();
  return workspace;
}

void check_import_error(std::string_view error, bool utf8) {
  fuzz::check_error_text(error, utf8);
  QV_CHECK(error.starts_with("line ") || error.starts_with("CSV parse error: "),
           std::string(error));
}

void accounts(std::string_view text, bool utf8) {
  const auto imported = workspace::import_accounts_csv(text);
  if (!imported) return check_import_error(imported.error(), utf8);
  if (has_blank_account(*imported)) return;
  const std::string exported = workspace::export_accounts_csv(*imported);
  const auto again = workspace::import_accounts_csv(exported);
  QV_CHECK(again.has_value(), again ? exported : again.error() + "\n" + exported);
  QV_CHECK(*again == *imported, exported);
  QV_CHECK(workspace::export_accounts_csv(*again) == exported, exported);
  if (utf8) fuzz::check_json_answer(workspace::accounts_to_value(*imported));
}

void dataset(std::string_view text, bool from_sample, bool utf8) {
  std::vector<workspace::Environment> environments;
  if (from_sample) environments = sample().environments;
  const std::vector<workspace::Environment> before = environments;
  const auto added = workspace::import_dataset_csv(environments, text);
  if (!added) {
    QV_CHECK(environments == before, added.error());
    return check_import_error(added.error(), utf8);
  }
  if (utf8) fuzz::check_json_answer(workspace::environments_to_value(environments));
  // The sample's receiver BICs and used ids are not in the file.
  if (from_sample || has_blank_account(environments)) return;
  const std::string exported = workspace::export_dataset_csv(environments);
  std::vector<workspace::Environment> again;
  const auto added_again = workspace::import_dataset_csv(again, exported);
  QV_CHECK(added_again.has_value(), added_again ? exported : added_again.error() + "\n" + exported);
  QV_CHECK(again == environments, exported);
  QV_CHECK(workspace::export_dataset_csv(again) == exported, exported);
}

void history(std::string_view text, std::size_t base, bool utf8) {
  workspace::AccountHistory history;
  const auto& histories = sample().histories;
  if (base > 0 && !histories.empty()) history = histories[(base - 1) % histories.size()];
  const workspace::AccountHistory before = history;
  const auto added = workspace::import_history_csv(history, text);
  if (!added) {
    QV_CHECK(history == before, added.error());
    return check_import_error(added.error(), utf8);
  }
  if (utf8) fuzz::check_json_answer(workspace::history_to_value(history));
  if (base > 0) return;  // the sample's entries carry fields that the file does not hold
  const std::string exported = workspace::export_history_csv(history);
  workspace::AccountHistory again;
  const auto added_again = workspace::import_history_csv(again, exported);
  QV_CHECK(added_again.has_value(), added_again ? exported : added_again.error() + "\n" + exported);
  QV_CHECK(again.days == history.days, exported);
  QV_CHECK(workspace::export_history_csv(again) == exported, exported);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::string_view text = fuzz::as_text(data + 1, size - 1);
  const bool utf8 = fuzz::is_valid_utf8(text);
  switch (mode % 3) {
    case 0:
      accounts(text, utf8);
      break;
    case 1:
      dataset(text, (mode / 3) % 2 == 1, utf8);
      break;
    default:
      history(text, (mode / 3) % 3, utf8);
      break;
  }
  return 0;
}
