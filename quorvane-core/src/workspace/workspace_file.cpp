// Reading and writing the workspace file with the text reader and the pretty writer; the layout
// and the reading rules come from the record declarations of the model.
#include "workspace/workspace_file.hpp"

#include "workspace/json_text.hpp"
#include "workspace/parameters.hpp"

namespace quorvane::workspace {

std::string workspace_to_pretty_json(const Workspace& workspace) {
  PrettyWriter out(pretty_size_bound(workspace, 0));
  write_pretty(out, workspace);
  return out.take();
}

std::uint64_t compact_json_size(std::string_view pretty) {
  std::uint64_t layout = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < pretty.size(); ++i) {
    const char c = pretty[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped byte is no quote that ends the string
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == ' ' || c == '\n') {
      ++layout;
    }
  }
  return pretty.size() - layout;
}

std::expected<Workspace, std::string> workspace_from_json(std::string_view text) {
  JsonTextReader in(text);
  Workspace workspace;
  if (!read_text(in, workspace) || !in.end()) return std::unexpected(in.error_text());
  return workspace;
}

}  // namespace quorvane::workspace
