// A pasted text is split into its messages before each is validated; an XML message is
// validated in its FIN form, which the standard's rules are written against.
#include "api/pasted_validation.hpp"

#include <utility>

#include "api/wire.hpp"
#include "standard/fin.hpp"
#include "standard/xml.hpp"
#include "support/text.hpp"

namespace quorvane::api {

nlohmann::json validate_text(std::span<const std::string_view> texts) {
  ValueWriter out;
  write_validation(out, texts);
  return out.take();
}

std::expected<std::vector<std::string_view>, std::string> validation_texts(
    std::string_view text, std::string& storage) {
  if (support::trim_start(text).starts_with('<')) {
    auto message = standard::read_xml(text);
    if (!message) return std::unexpected(std::move(message.error()));
    storage = standard::write_fin(*message);
    return std::vector<std::string_view>{storage};
  }
  std::vector<std::string_view> texts = standard::split_fin_messages(text);
  if (texts.empty()) texts.push_back(text);
  return texts;
}

}  // namespace quorvane::api
