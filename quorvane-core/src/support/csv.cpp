// The CSV reader is a byte state machine: the separator, the quote and the line ends are ASCII,
// so UTF-8 passes through untouched and is checked per field once a record is complete. It can
// be fed in chunks, so that a header row is read without loading the whole file.
#include "support/csv.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <span>

#include "support/fileio.hpp"
#include "support/text.hpp"

namespace quorvane::support {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class RecordReader {
 public:
  explicit RecordReader(std::size_t max_records) : max_records_(max_records) {}

  // Feeds the next bytes; false once enough records are read or an error stopped reading.
  bool feed(std::string_view bytes) {
    for (char c : bytes) {
      if (done()) return false;
      if (!mark_settled_) {
        if (c == kByteOrderMark[mark_seen_]) {
          ++byte_;
          if (++mark_seen_ == kByteOrderMark.size()) mark_settled_ = true;
          continue;
        }
        replay_partial_mark();
      }
      step(c);
    }
    return !done();
  }

  void finish() {
    if (!mark_settled_) replay_partial_mark();
    if (!done() && state_ != State::kStartRecord) end_record();
  }

  bool done() const { return error_.has_value() || records_.size() >= max_records_; }

  std::expected<std::vector<CsvRow>, std::string> result() && {
    if (error_) return std::unexpected(std::move(*error_));
    return std::move(records_);
  }

 private:
  enum class State { kStartRecord, kStartField, kInField, kInQuoted, kAfterQuote };

  // The first bytes looked like a byte-order mark but were not one: they are data.
  void replay_partial_mark() {
    mark_settled_ = true;
    byte_ -= mark_seen_;
    for (char p : kByteOrderMark.substr(0, mark_seen_)) step(p);
  }

  void step(char c) {
    if (done()) return;
    const bool line_end = c == '\r' || c == '\n';
    switch (state_) {
      case State::kStartRecord:
        if (line_end) break;  // a blank line is no record
        record_byte_ = byte_;
        record_line_ = line_;
        state_ = State::kStartField;
        [[fallthrough]];
      case State::kStartField:
        if (c == '"') {
          state_ = State::kInQuoted;
        } else if (c == ',') {
          end_field();
        } else if (line_end) {
          end_record();
        } else {
          field_.push_back(c);
          state_ = State::kInField;
        }
        break;
      case State::kInField:
        if (c == ',') {
          end_field();
        } else if (line_end) {
          end_record();
        } else {
          field_.push_back(c);
        }
        break;
      case State::kInQuoted:
        if (c == '"') {
          state_ = State::kAfterQuote;
        } else {
          field_.push_back(c);
        }
        break;
      case State::kAfterQuote:
        if (c == '"') {
          field_.push_back('"');
          state_ = State::kInQuoted;
        } else if (c == ',') {
          end_field();
        } else if (line_end) {
          end_record();
        } else {
          // Text after a closing quote belongs to the same field, as it stands.
          field_.push_back(c);
          state_ = State::kInField;
        }
        break;
    }
    if (c == '\n') ++line_;
    ++byte_;
  }

  void end_field() {
    record_.push_back(std::move(field_));
    field_.clear();
    state_ = State::kStartField;
  }

  void end_record() {
    end_field();
    state_ = State::kStartRecord;
    for (std::size_t i = 0; i < record_.size(); ++i) {
      if (auto bad = first_invalid_utf8(record_[i])) {
        std::size_t valid = *bad;
        error_ = fmt::format(
            "CSV parse error: record {} (line {}, field: {}, byte: {}): invalid utf-8: invalid "
            "UTF-8 in field {} near byte index {}",
            record_index_, record_line_, i, record_byte_, i, valid);
        return;
      }
    }
    ++record_index_;
    records_.push_back(std::move(record_));
    record_.clear();
  }

  std::size_t max_records_;
  State state_ = State::kStartRecord;
  std::string field_;
  CsvRow record_;
  std::vector<CsvRow> records_;
  std::optional<std::string> error_;
  std::size_t mark_seen_ = 0;
  bool mark_settled_ = false;
  std::size_t byte_ = 0;
  std::size_t line_ = 1;
  std::size_t record_byte_ = 0;
  std::size_t record_line_ = 1;
  std::size_t record_index_ = 0;
};

bool needs_quotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

std::expected<std::vector<CsvRow>, std::string> read_csv_records(std::string_view text) {
  RecordReader reader(std::numeric_limits<std::size_t>::max());
  reader.feed(text);
  reader.finish();
  return std::move(reader).result();
}

std::expected<std::vector<CsvRow>, std::string> read_csv_rows(std::string_view text) {
  auto records = read_csv_records(text);
  if (!records) return records;
  std::vector<CsvRow> rows;
  rows.reserve(records->size());
  for (CsvRow& record : *records) {
    bool all_empty = true;
    for (std::string& field : record) {
      std::string_view trimmed = trim(field);
      if (trimmed.size() != field.size()) field = std::string(trimmed);
      all_empty = all_empty && field.empty();
    }
    if (!all_empty) rows.push_back(std::move(record));
  }
  return rows;
}

std::string write_csv_rows(const std::vector<CsvRow>& rows) {
  std::string text;
  for (const CsvRow& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text.push_back(',');
      const std::string& field = row[i];
      if (!needs_quotes(field)) {
        text += field;
        continue;
      }
      text.push_back('"');
      for (char c : field) {
        if (c == '"') text.push_back('"');
        text.push_back(c);
      }
      text.push_back('"');
    }
    text += "\r\n";
  }
  return text;
}

std::expected<std::vector<CsvRow>, std::string> read_csv_file_records(const std::string& path,
                                                                      std::size_t max_records) {
  if (holds_nul_byte(path)) {
    return std::unexpected(fmt::format("cannot read {}: {}", path, kNulInPath));
  }
  auto file = InputFile::open(path, true);
  if (!file) return std::unexpected(fmt::format("cannot read {}: {}", path, file.error()));
  RecordReader reader(max_records);
  std::array<char, 65536> chunk;
  for (;;) {
    auto got = file->read(chunk);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    if (!reader.feed(std::string_view(chunk.data(), *got))) break;
  }
  reader.finish();
  return std::move(reader).result();
}

}  // namespace quorvane::support
