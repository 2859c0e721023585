// Command dispatch. The command table grows as the commands are built.
#include "api/commands.hpp"

#include <fmt/format.h>

namespace quorvane::api {

std::expected<nlohmann::json, std::string> call_command(std::string_view name,
                                                        const nlohmann::json& /*args*/) {
  return std::unexpected(fmt::format("unknown command \"{}\"", name));
}

}  // namespace quorvane::api
