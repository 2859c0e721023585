// File names handed out within one run (a batch, a generation run), so that no two messages of
// the run are written to the same file. A name already taken gets "_" and a number before its
// extension; a name not yet taken stays exactly as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quorvane::drafting {

class UniqueNames {
 public:
  // `stem` followed by `extension` when no earlier name of the run is that; otherwise `stem`,
  // "_", the stem's own counter (raised until the result is free) and `extension`. Stems are
  // compared whole ("a/x" and "b/x" differ), so every call of one run passes the same extension.
  std::string take(std::string stem, std::string_view extension = {});

 private:
  std::unordered_set<std::string> taken_;  // stems handed out
  std::unordered_map<std::string, std::uint64_t> next_suffix_;
};

}  // namespace quorvane::drafting
