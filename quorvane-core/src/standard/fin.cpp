// Reading happens in two passes: a scan cuts the prepared text into raw blocks (stopping at the
// first thing it cannot place), then each block is interpreted. Keeping them apart means a text
// that breaks off half-way still yields every header value and field found before the break.
#include "standard/fin.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstddef>
#include <iterator>
#include <span>

#include "standard/spec.hpp"
#include "support/text.hpp"

namespace quorvane::standard {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// One header slice: byte offset and width in its block's content (npos: the rest).
struct Slice {
  std::string_view key;
  std::size_t start;
  std::size_t width;
};

// The header fields of one form of a block, in the order of their offsets.
enum class BlockForm : std::uint8_t { Block1, Block2Output, Block2Input };

// The field's slice in that form of its block; not present when it has none there.
constexpr BlockSlice slice_in(const HeaderRow& row, BlockForm form) {
  switch (form) {
    case BlockForm::Block1:
      return row.block == HeaderBlock::Block1 ? row.output : BlockSlice{};
    case BlockForm::Block2Output:
      return row.block == HeaderBlock::Block2 ? row.output : BlockSlice{};
    case BlockForm::Block2Input:
      return row.block != HeaderBlock::Block1 ? row.input : BlockSlice{};
  }
  return {};
}

constexpr std::size_t slice_count(BlockForm form) {
  std::size_t count = 0;
  for (const HeaderRow& row : kHeaderRows) count += slice_in(row, form).present ? 1 : 0;
  return count;
}

template <BlockForm form>
constexpr std::array<Slice, slice_count(form)> block_slices() {
  std::array<Slice, slice_count(form)> slices{};
  std::size_t n = 0;
  for (const HeaderRow& row : kHeaderRows) {
    const BlockSlice slice = slice_in(row, form);
    if (!slice.present) continue;
    const std::size_t width = slice.width == 0 ? std::string_view::npos : slice.width;
    Slice next{row.key, slice.offset, width};
    std::size_t at = n++;
    for (; at > 0 && slices[at - 1].start > next.start; --at) slices[at] = slices[at - 1];
    slices[at] = next;
  }
  return slices;
}

constexpr auto kBlock1Slices = block_slices<BlockForm::Block1>();
constexpr auto kBlock2InputSlices = block_slices<BlockForm::Block2Input>();
constexpr auto kBlock2OutputSlices = block_slices<BlockForm::Block2Output>();

// The length of a block whose last slice has a fixed width.
template <std::size_t N>
constexpr std::size_t block_length(const std::array<Slice, N>& slices) {
  return slices.back().start + slices.back().width;
}

constexpr std::size_t kBlock1Length = block_length(kBlock1Slices);
constexpr std::size_t kBlock2OutputLength = block_length(kBlock2OutputSlices);
static_assert(kBlock1Length == 25 && kBlock2OutputLength == 47);

// A block as the scan found it: identifier as written and the raw content.
struct RawBlock {
  std::string_view id;
  std::string_view content;
};

bool is_char_boundary(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return true;
  const auto byte = static_cast<unsigned char>(text[offset]);
  return byte < 0x80 || byte >= 0xC0;
}

// A slice that would cut a multi-byte character is stored empty; the next slices keep their
// offsets, so one stray character does not shift every later header value.
std::string_view header_slice(std::string_view content, const Slice& slice) {
  if (slice.start >= content.size()) return {};
  const std::size_t end = slice.width == std::string_view::npos
                              ? content.size()
                              : std::min(content.size(), slice.start + slice.width);
  if (!is_char_boundary(content, slice.start) || !is_char_boundary(content, end)) return {};
  return content.substr(slice.start, end - slice.start);
}

void apply_slices(FinMessage& message, std::string_view content, std::span<const Slice> slices) {
  for (const Slice& slice : slices) message.header.set(slice.key, header_slice(content, slice));
}

using support::is_ascii_alnum;
using support::is_blank;

// The tag of a field line ":TAG:value" (2 or 3 ASCII letters or digits), or none.
std::optional<std::string_view> field_tag(std::string_view line) {
  if (line.empty() || line[0] != ':') return std::nullopt;
  std::size_t end = 1;
  while (end < line.size() && end <= 4 && is_ascii_alnum(line[end])) ++end;
  const std::size_t length = end - 1;
  if (length < 2 || length > 3 || end >= line.size() || line[end] != ':') return std::nullopt;
  return line.substr(1, length);
}

std::string_view strip_trailing_cr(std::string_view text) {
  while (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

// Lines are cut at LF in the content as it stands: the only CRs that turning CR LF into LF
// would remove end a line, and every line loses its trailing CRs anyway.
void read_block4(FinMessage& message, std::string_view content) {
  // Counting the field lines first (a tag needs at most six bytes of its line to be known)
  // fills the list without growing it and copying its entries.
  const auto is_field_line = [&](std::size_t at) {
    return field_tag(content.substr(at, 6)).has_value();
  };
  std::size_t field_lines = is_field_line(0) ? 1 : 0;
  for (std::size_t at = content.find("\n:"); at != std::string_view::npos;
       at = content.find("\n:", at + 2)) {
    if (is_field_line(at + 1)) ++field_lines;
  }
  std::vector<FinField> fields;
  fields.reserve(field_lines);
  std::size_t line_number = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = support::find_byte(content, '\n', start);
    const std::size_t end = lf == std::string_view::npos ? content.size() : lf;
    const std::string_view line = strip_trailing_cr(content.substr(start, end - start));
    ++line_number;
    if (!(line_number == 1 && is_blank(line))) {
      if (const auto tag = field_tag(line)) {
        FinField& field = fields.emplace_back();
        field.tag = std::string(*tag);
        // The value ends at the latest where the next line opening with ":" starts, so
        // reserving that much makes its continuation lines fit without growing it.
        const std::size_t value_start = start + tag->size() + 2;
        // Most values are one line, so the next field usually starts right after this one.
        const std::size_t next_colon =
            end + 1 < content.size() && content[end] == '\n' && content[end + 1] == ':'
                ? end
                : content.find("\n:", end);
        field.value.reserve((next_colon == std::string_view::npos ? content.size() : next_colon) -
                            value_start);
        field.value.append(line.substr(tag->size() + 2));
      } else if (!fields.empty()) {
        fields.back().value.append("\r\n").append(line);
      } else if (!is_blank(line)) {
        message.problems.push_back(
            fmt::format("block 4 line {} is not inside a field", line_number));
      }
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  message.fields = std::move(fields);
}

void read_block2(FinMessage& message, std::string_view content) {
  const std::size_t letter_length = content.empty() ? 0 : support::decode_at(content, 0).length;
  const std::string_view letter = content.substr(0, letter_length);
  if (letter == "I") {
    // Assigned as a character: g++ 12 at -O2 wrongly warns of an overlap when a
    // one-character literal is assigned to a std::string (-Wrestrict, GCC bug 105329).
    message.direction.assign(1, 'I');
    apply_slices(message, content, kBlock2InputSlices);
    return;
  }
  if (letter != "O") {
    message.problems.push_back(fmt::format("block 2 starts with \"{}\", expected O or I", letter));
  }
  apply_slices(message, content, kBlock2OutputSlices);
  if (content.size() > kBlock2OutputLength) {
    message.problems.push_back(
        fmt::format("block 2 has {} characters, expected 46 or 47", content.size()));
  }
}

void interpret(FinMessage& message, const RawBlock& block) {
  if (block.id == "1") {
    apply_slices(message, block.content, kBlock1Slices);
    if (block.content.size() > kBlock1Length) {
      message.problems.push_back(
          fmt::format("block 1 has {} characters, expected 25", block.content.size()));
    }
  } else if (block.id == "2") {
    read_block2(message, block.content);
  } else if (block.id == "3") {
    message.block3 = std::string(block.content);
  } else if (block.id == "4") {
    read_block4(message, block.content);
  } else if (block.id == "5") {
    message.block5 = std::string(block.content);
  } else {
    message.problems.push_back(fmt::format("unknown block {}", block.id));
  }
}

// Byte offset of the "}" that closes a block whose content starts at `from`, counting the
// braces nested inside it; none when the text ends first.
std::optional<std::size_t> closing_brace(std::string_view text, std::size_t from) {
  std::size_t depth = 1;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}' && --depth == 0) {
      return i;
    }
  }
  return std::nullopt;
}

// Finds a needle at or after positions that only ever move forward, remembering the last hit
// (or that there is none left), so that a text of many blocks is not searched to its end once
// per block.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  std::size_t find(std::size_t from) {
    if (!searched_ || (found_ != std::string_view::npos && found_ < from)) {
      found_ = search(from);
      searched_ = true;
    }
    return found_;
  }

 private:
  // The needles end in a byte that is rare in the text ("}" of "\n-}"), while their first byte
  // starts every line; so the search jumps from one last byte to the next and looks back.
  std::size_t search(std::size_t from) const {
    const std::size_t length = needle_.size();
    if (length == 0 || from > text_.size()) return text_.find(needle_, from);
    for (std::size_t last = text_.find(needle_.back(), from + length - 1);
         last != std::string_view::npos; last = text_.find(needle_.back(), last + 1)) {
      if (text_.compare(last + 1 - length, length, needle_) == 0) return last + 1 - length;
    }
    return std::string_view::npos;
  }

  std::string_view text_;
  std::string_view needle_;
  bool searched_ = false;
  std::size_t found_ = std::string_view::npos;
};

// The closing brace of every "{" in a text, paired in one pass: a trailer that never closes
// would otherwise send a brace count to the end of the text once per message.
class BraceMatcher {
 public:
  explicit BraceMatcher(std::string_view text) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '{') {
        open.push_back(opens_.size());
        opens_.push_back(i);
        closes_.push_back(std::string_view::npos);
      } else if (text[i] == '}' && !open.empty()) {
        closes_[open.back()] = i;
        open.pop_back();
      }
    }
  }

  // The "}" that closes the "{" at `open_brace`, counting nested braces; none when the text
  // ends first.
  std::optional<std::size_t> closing(std::size_t open_brace) const {
    const auto found = std::lower_bound(opens_.begin(), opens_.end(), open_brace);
    if (found == opens_.end() || *found != open_brace) return std::nullopt;
    const std::size_t close = closes_[static_cast<std::size_t>(found - opens_.begin())];
    if (close == std::string_view::npos) return std::nullopt;
    return close;
  }

 private:
  std::vector<std::size_t> opens_;
  std::vector<std::size_t> closes_;
};

// 1-based character positions of byte offsets handed out in increasing order; counts each
// stretch of text once, so the scan stays linear however many positions it reports.
class CharacterCounter {
 public:
  explicit CharacterCounter(std::string_view text) : text_(text) {}

  std::size_t position(std::size_t offset) {
    characters_ += support::count_code_points(text_.substr(counted_, offset - counted_));
    counted_ = offset;
    return characters_ + 1;
  }

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  std::size_t characters_ = 0;
};

// Cuts the prepared text into blocks; a stopping problem ends the scan.
std::vector<RawBlock> scan_blocks(std::string_view text, std::vector<std::string>& problems) {
  std::vector<RawBlock> blocks;
  CharacterCounter counter(text);
  ForwardFinder line_closer(text, "\n-}");
  std::size_t i = 0;
  while (i < text.size()) {
    const support::DecodedChar decoded = support::decode_at(text, i);
    if (decoded.valid && support::is_white_space(decoded.code_point)) {
      i += decoded.length;
      continue;
    }
    if (text[i] != '{') {
      problems.push_back(
          fmt::format("unexpected text outside a block at character {}", counter.position(i)));
      break;
    }
    const std::size_t id_end = text.find_first_of(":}", i + 1);
    if (id_end == std::string_view::npos || text[id_end] == '}') {
      problems.push_back(
          fmt::format("block at character {} has no identifier", counter.position(i)));
      break;
    }
    const std::string_view id = text.substr(i + 1, id_end - i - 1);
    const std::size_t content_start = id_end + 1;
    const std::string_view rest = text.substr(content_start);

    if (id == "4") {
      // A "-}" may stand inside a field line; only one at the start of a line ends the block,
      // unless the text has no such closer at all.
      std::size_t content_end = line_closer.find(content_start);
      std::size_t closer_length = 3;
      if (content_end == std::string_view::npos) {
        content_end = text.find("-}", content_start);
        closer_length = 2;
      }
      if (content_end == std::string_view::npos) {
        problems.push_back("block 4 is not closed with \"-}\"");
        blocks.push_back({id, rest});
        break;
      }
      blocks.push_back(
          {id, strip_trailing_cr(text.substr(content_start, content_end - content_start))});
      i = content_end + closer_length;
      continue;
    }

    const auto close = closing_brace(text, content_start);
    if (!close) {
      problems.push_back(fmt::format("block {} is not closed", id));
      blocks.push_back({id, rest});
      break;
    }
    blocks.push_back({id, text.substr(content_start, *close - content_start)});
    i = *close + 1;
  }
  return blocks;
}

// Room for every header value the blocks can give, so that the header is allocated once.
void reserve_header(FinMessage& message, std::span<const RawBlock> blocks) {
  std::size_t entries = 0;
  std::size_t bytes = 0;
  for (const RawBlock& block : blocks) {
    if (block.id == "1") {
      entries += std::size(kBlock1Slices);
      bytes += std::min(block.content.size(), kBlock1Length);
    } else if (block.id == "2" && block.content.starts_with('I')) {
      entries += std::size(kBlock2InputSlices);
      bytes += block.content.size();
    } else if (block.id == "2") {
      entries += std::size(kBlock2OutputSlices);
      bytes += std::min(block.content.size(), kBlock2OutputLength);
    }
  }
  if (entries > 0) message.header.reserve(entries, bytes);
}

}  // namespace

FinMessage read_fin(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  text = support::trim(text);

  FinMessage message;
  const std::vector<RawBlock> blocks = scan_blocks(text, message.problems);
  reserve_header(message, blocks);
  for (const RawBlock& block : blocks) interpret(message, block);
  return message;
}

namespace {

// The writer of both forms; `spans`, when given, receives where each field went.
std::string write_fin_noting(const FinMessage& message, std::vector<FinFieldSpan>* spans) {
  if (spans != nullptr) spans->reserve(spans->size() + message.fields.size());
  std::string out = "{1:";
  for (const Slice& slice : kBlock1Slices) out += message.header.value(slice.key);
  out += "}{2:";
  if (message.direction == "I") {
    out += 'I';
    for (const Slice& slice : kBlock2InputSlices) out += message.header.value(slice.key);
  } else {
    out += 'O';
    for (const Slice& slice : kBlock2OutputSlices) out += message.header.value(slice.key);
  }
  out += '}';
  if (message.block3) out.append("{3:").append(*message.block3).append("}");
  out += "{4:\r\n";
  for (const FinField& field : message.fields) {
    FinFieldSpan span;
    out.append(":");
    span.tag_offset = out.size();
    span.tag_size = field.tag.size();
    out.append(field.tag).append(":");
    span.value_offset = out.size();
    // Every LF, including one that stood after a lone CR, becomes CR LF.
    for (const char c : support::crlf_to_lf(field.value)) {
      if (c == '\n') out += '\r';
      out += c;
    }
    span.value_size = out.size() - span.value_offset;
    if (spans != nullptr) spans->push_back(span);
    out += "\r\n";
  }
  out += "-}";
  if (message.block5) out.append("{5:").append(*message.block5).append("}");
  return out;
}

}  // namespace

std::string write_fin(const FinMessage& message) { return write_fin_noting(message, nullptr); }

std::string write_fin(const FinMessage& message, std::vector<FinFieldSpan>& spans) {
  return write_fin_noting(message, &spans);
}

std::vector<std::string_view> split_fin_messages(std::string_view text) {
  std::vector<std::string_view> messages;
  ForwardFinder line_closers(text, "\n-}");
  std::optional<BraceMatcher> braces;  // paired only once a trailer is met
  std::size_t from = 0;
  while (true) {
    const std::size_t start = text.find("{1:", from);
    if (start == std::string_view::npos) break;

    // Block 4 ends at a "-}" that opens a line, as long as it belongs to this message (comes
    // before the next "{1:"); a "-}" inside a field line must not cut the message short.
    const std::size_t next_start = text.find("{1:", start + 3);
    std::size_t end = std::string_view::npos;
    const std::size_t line_closer = line_closers.find(start);
    if (line_closer != std::string_view::npos && line_closer + 1 < next_start) {
      end = line_closer + 3;
    } else if (const std::size_t closer = text.find("-}", start);
               closer != std::string_view::npos) {
      end = closer + 2;
    }
    if (end == std::string_view::npos) {
      messages.push_back(text.substr(start));
      break;
    }

    // A trailer block 5 belongs to the message; its end is the brace that closes "{5:", so an
    // empty or flat trailer cannot reach into the next message.
    const std::string_view after = support::trim_start(text.substr(end));
    if (after.starts_with("{5:")) {
      if (!braces) braces.emplace(text);
      if (const auto close = braces->closing(text.size() - after.size())) end = *close + 1;
    }
    // Whatever else stands before the next message is this one's too, so that a damaged
    // trailer or stray text is reported by its reader rather than dropped unseen; only the
    // white space between messages is left out.
    const std::size_t next = text.find("{1:", end);
    const std::string_view tail =
        text.substr(end, next == std::string_view::npos ? std::string_view::npos : next - end);
    end += support::trim_end(tail).size();
    messages.push_back(text.substr(start, end - start));
    from = end;
  }
  return messages;
}

std::vector<std::string_view> split_crlf_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t crlf = text.find("\r\n", start);
    if (crlf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, crlf - start));
    start = crlf + 2;
  }
}

}  // namespace quorvane::standard
