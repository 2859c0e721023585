// The few operations of the workspace records themselves; reading and writing them lives in the
// JSON modules beside this one.
#include "workspace/model.hpp"

namespace quorvane::workspace {

std::string account_key(const Account& account) {
  std::string key;
  key.reserve(account.bic.size() + 1 + account.number.size());
  key += account.bic;
  key += '/';
  key += account.number;
  return key;
}

std::string_view parameter_kind_name(const ParameterKind& kind) {
  return kParameterKindNames[kind.index()];
}

std::string_view on_end_name(OnEnd on_end) {
  return kOnEndNames[static_cast<std::size_t>(on_end)];
}

}  // namespace quorvane::workspace
