// Large texts cross between the page and the window in pieces, so that neither the page's
// process nor the window spends one long stretch on a text of megabytes while the user types.
// The page sends a large request as numbered pieces, each in a task of its own, and the window
// puts them together here; the web process makes a large answer into the page's string a piece
// at a time, cut where `utf8_piece_end` says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::app {

// The most text the page's thread takes in one stretch, either way: a request the page sends is
// cut into pieces of this many characters, an answer made into the page's string goes this many
// bytes at a time. The interface keeps its own copy (`REQUEST_PIECE` in lib/bridge.ts), since it
// is built apart from the shell; the interface-copies test holds the two together.
inline constexpr std::size_t kPagePiece = std::size_t{1} << 18;

// Where a piece of UTF-8 text that starts at `from` ends: at most `most` bytes on, and never
// inside a character, so each piece decodes on its own to what it is within the whole. Text that
// is not UTF-8 (a run of continuation bytes as long as a piece) is cut at `most`.
inline std::size_t utf8_piece_end(std::string_view text, std::size_t from, std::size_t most) {
  if (from >= text.size()) return text.size();
  const std::size_t limit = text.size() - from <= most ? text.size() : from + most;
  if (limit == text.size()) return limit;
  std::size_t end = limit;
  while (end > from && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  return end > from ? end : limit;
}

// The requests the page is sending in pieces, by the page's number for each. Main thread only.
class RequestPieces {
 public:
  // Takes piece `index` of request `number`. Answers the whole request's text once its last
  // piece has come, nothing while more are to come, and the reason when the request cannot be
  // put together (pieces missing or out of order, a request larger than the bound, a number that
  // is no whole number). A piece 0 starts its request afresh.
  std::expected<std::optional<std::string>, std::string> add(double number, double index,
                                                            std::string_view text, bool last);

  // Drops every request under way: the document that sent them is gone.
  void clear() { requests_.clear(); }

  std::size_t under_way() const { return requests_.size(); }

 private:
  struct Request {
    std::uint64_t next = 0;  // the index of the piece expected next
    std::string text;
    std::string refusal;  // once set, the request is refused whatever else comes
  };
  std::map<std::uint64_t, Request> requests_;
};

}  // namespace quorvane::app
