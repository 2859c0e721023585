// Workspace file text -> reader -> writer -> reader. A text is refused with a positioned error
// ("... at line {} column {}") or read; what was read writes a file that reads back equal, and
// writing that again gives the same bytes. The value form that the engine commands exchange
// must carry the same workspace.
#include <re2/re2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_common.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  // The file is known to be UTF-8 before it reaches the reader (loading checks that first).
  if (!fuzz::is_valid_utf8(text)) return 0;

  const auto first = workspace::workspace_from_json(text);
  if (!first) {
    static const RE2 positioned(R"((?s).+ at line \d+ column \d+)");
    fuzz::check_error_text(first.error(), true);
    QV_CHECK(RE2::FullMatch(first.error(), positioned), first.error());
    return 0;
  }

  const std::string written = workspace::workspace_to_pretty_json(*first);
  QV_CHECK(fuzz::is_valid_utf8(written), written);
  const auto second = workspace::workspace_from_json(written);
  QV_CHECK(second.has_value(), second ? written : second.error() + "\n" + written);
  QV_CHECK(*second == *first, written);
  QV_CHECK(workspace::workspace_to_pretty_json(*second) == written, written);

  // The value form: to the page and back.
  const nlohmann::json value = workspace::workspace_to_value(*first);
  fuzz::check_json_answer(value);
  const auto from_value = workspace::workspace_from_value(value);
  QV_CHECK(from_value.has_value(), from_value ? written : from_value.error() + "\n" + written);
  QV_CHECK(*from_value == *first, value.dump());
  QV_CHECK(workspace::workspace_to_pretty_json(*from_value) == written, value.dump());
  return 0;
}
