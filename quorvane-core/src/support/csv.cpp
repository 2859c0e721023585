// The CSV reader is a byte state machine: the separator, the quote and the line ends are ASCII,
// so UTF-8 passes through untouched and is checked per field as the field ends. It can be fed in
// chunks, so that a header row is read without loading the whole file, and it hands fields to a
// sink, so that a caller that wants one column never holds whole records.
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

// The byte state machine. It hands every complete field to its sink (checked as UTF-8 first)
// and tells it where records end; the sink decides what to keep and whether to go on.
template <typename Sink>
class Parser {
 public:
  explicit Parser(Sink& sink) : sink_(sink) {}

  // Feeds the next bytes; false once the sink stopped reading or an error did.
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
    if (done()) return;
    // A quote still open here has taken every later line into one field, most likely because
    // its closing quote is missing: reading that as data would hide the rest of the file.
    if (state_ == State::kInQuoted) {
      error_ = fmt::format(
          "CSV parse error: record {} (line {}, field: {}, byte: {}): unclosed quote: the quoted "
          "field that opens on line {} is not closed before the end of the text",
          record_index_, record_line_, field_index_, record_byte_, quote_line_);
      return;
    }
    if (state_ != State::kStartRecord) end_record();
  }

  bool done() const { return stopped_ || error_.has_value(); }

  std::optional<std::string>& error() { return error_; }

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
          quote_line_ = line_;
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

  // A record's first field that is not UTF-8 fails it; every position in the message is that
  // of the record's start, so checking each field as it ends reports what checking the whole
  // record at its end would.
  void end_field() {
    if (auto bad = first_invalid_utf8(field_)) {
      error_ = fmt::format(
          "CSV parse error: record {} (line {}, field: {}, byte: {}): invalid utf-8: invalid "
          "UTF-8 in field {} near byte index {}",
          record_index_, record_line_, field_index_, record_byte_, field_index_, *bad);
      return;
    }
    sink_.field(record_index_, field_index_, field_);
    field_.clear();
    ++field_index_;
    state_ = State::kStartField;
  }

  void end_record() {
    end_field();
    if (error_) return;
    state_ = State::kStartRecord;
    if (!sink_.end_record(record_index_, field_index_)) stopped_ = true;
    ++record_index_;
    field_index_ = 0;
  }

  Sink& sink_;
  State state_ = State::kStartRecord;
  std::string field_;
  std::optional<std::string> error_;
  bool stopped_ = false;
  std::size_t mark_seen_ = 0;
  bool mark_settled_ = false;
  std::size_t byte_ = 0;
  std::size_t line_ = 1;
  std::size_t record_byte_ = 0;
  std::size_t record_line_ = 1;
  std::size_t quote_line_ = 1;  // where the last quoted field opened
  std::size_t record_index_ = 0;
  std::size_t field_index_ = 0;
};

// Keeps whole records, up to a count.
class RecordSink {
 public:
  explicit RecordSink(std::size_t max_records) : max_records_(max_records) {}

  void field(std::size_t, std::size_t, std::string& text) { record_.push_back(std::move(text)); }
  bool end_record(std::size_t, std::size_t) {
    records_.push_back(std::move(record_));
    record_.clear();
    return records_.size() < max_records_;
  }

  std::vector<CsvRow>& records() { return records_; }

 private:
  std::size_t max_records_;
  CsvRow record_;
  std::vector<CsvRow> records_;
};

// Reads with a record sink: the records, or the parse error.
class RecordReader {
 public:
  explicit RecordReader(std::size_t max_records)
      : max_records_(max_records), sink_(max_records), parser_(sink_) {}

  bool feed(std::string_view bytes) {
    // A count of 0 asks for nothing, so nothing is read.
    return sink_.records().size() < max_records() && parser_.feed(bytes);
  }
  void finish() {
    if (sink_.records().size() < max_records()) parser_.finish();
  }

  std::expected<std::vector<CsvRow>, std::string> result() && {
    if (auto& error = parser_.error()) return std::unexpected(std::move(*error));
    return std::move(sink_.records());
  }

 private:
  std::size_t max_records() const { return max_records_; }

  std::size_t max_records_;
  RecordSink sink_;
  Parser<RecordSink> parser_;
};

struct VisitorSink {
  CsvVisitor visitor;

  void field(std::size_t record, std::size_t field, std::string& text) {
    if (visitor.field) visitor.field(record, field, text);
  }
  bool end_record(std::size_t record, std::size_t field_count) {
    return !visitor.end_record || visitor.end_record(record, field_count);
  }
};

// A field that begins with U+FEFF is quoted too: written bare at the start of a file, the reader
// would take it for the file's byte-order mark and drop it.
bool needs_quotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos ||
         field.starts_with("\xEF\xBB\xBF");
}

}  // namespace

std::expected<std::vector<CsvRow>, std::string> read_csv_records(std::string_view text) {
  RecordReader reader(std::numeric_limits<std::size_t>::max());
  reader.feed(text);
  reader.finish();
  return std::move(reader).result();
}

struct CsvFieldReader::State {
  explicit State(CsvVisitor visitor) : sink{std::move(visitor)}, parser(sink) {}

  VisitorSink sink;
  Parser<VisitorSink> parser;
  bool finished = false;
};

CsvFieldReader::CsvFieldReader(CsvVisitor visitor)
    : state_(std::make_unique<State>(std::move(visitor))) {}

CsvFieldReader::~CsvFieldReader() = default;

bool CsvFieldReader::feed(std::string_view bytes) {
  return !state_->finished && state_->parser.feed(bytes);
}

std::expected<void, std::string> CsvFieldReader::finish() {
  if (!state_->finished) {
    state_->finished = true;
    state_->parser.finish();
  }
  if (const auto& error = state_->parser.error()) return std::unexpected(*error);
  return {};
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
    return std::unexpected(fmt::format("cannot read {}: {}", quoted_value(path), kNulInPath));
  }
  auto file = InputFile::open(path);
  if (!file) {
    return std::unexpected(fmt::format("cannot read {}: {}", quoted_value(path), file.error()));
  }
  RecordReader reader(max_records);
  std::array<char, 65536> chunk;
  for (;;) {
    auto got = file->read(chunk);
    if (!got) {
      return std::unexpected(fmt::format("cannot read {}: {}", quoted_value(path), got.error()));
    }
    if (*got == 0) break;
    if (!reader.feed(std::string_view(chunk.data(), *got))) break;
  }
  reader.finish();
  return std::move(reader).result();
}

}  // namespace quorvane::support
