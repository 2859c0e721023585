// The one CSV dialect of Quorvane: comma separated, double-quote quoting, no header row, CR LF
// after every written row. Account, dataset and history files go through read_csv_rows and
// write_csv_rows; CSV files named by path (column listing, file parameters) go through
// read_csv_file_records or CsvFieldReader, which keep fields as they stand so that callers can
// take a header row.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::support {

using CsvRow = std::vector<std::string>;

// Records exactly as the file holds them: quotes removed, nothing trimmed, rows of any length.
// Blank lines are no record; a leading UTF-8 byte-order mark is ignored. A field that is not
// valid UTF-8 fails with "CSV parse error: record {} (line {}, field: {}, byte: {}): {}" (record
// and byte 0-based, line 1-based, all for the start of the record); so does a quoted field still
// open at the end of the text, its reason naming the line where the quote opened.
std::expected<std::vector<CsvRow>, std::string> read_csv_records(std::string_view text);

// The reading side of the dialect: the records of read_csv_records with every field trimmed of
// White_Space, and rows whose fields are all empty dropped. Row n of the answer (1-based) is
// the "line n" of every import error.
std::expected<std::vector<CsvRow>, std::string> read_csv_rows(std::string_view text);

// The writing side: a field holding a comma, a double quote, CR or LF is quoted with its quotes
// doubled, every other field is bare; CR LF after every row. No rows give the empty text.
std::string write_csv_rows(const std::vector<CsvRow>& rows);

// Reads at most max_records records of the file at path (only a regular file; the path as
// given, so relative to the working folder). A failure to open or to read part way gives
// "cannot read {}: {}" with the path and the system's reason; a path holding a NUL byte is
// refused the same way. Bad UTF-8 gives the parse error above.
std::expected<std::vector<CsvRow>, std::string> read_csv_file_records(
    const std::string& path, std::size_t max_records = std::numeric_limits<std::size_t>::max());

// ---- Streaming -------------------------------------------------------------------------------
// The records of read_csv_records handed over one field at a time, so that a caller keeps only
// what it needs and no record is ever held whole (a line of a million commas is a million
// fields). Same dialect, same records, same parse error.

struct CsvVisitor {
  // Field `field` (0-based) of record `record` (0-based, counted as read_csv_records counts),
  // quotes removed, valid UTF-8; the callee may move from the text. Fields come in order.
  std::function<void(std::size_t record, std::size_t field, std::string& text)> field;
  // The record has ended after `field_count` fields; answering false stops reading.
  std::function<bool(std::size_t record, std::size_t field_count)> end_record;
};

// Feeds any text in pieces of any size (a byte-order mark may be cut between pieces). A field
// that is not valid UTF-8 stops reading with the parse error of read_csv_records; the fields of
// its record that came before it have been handed over by then.
class CsvFieldReader {
 public:
  explicit CsvFieldReader(CsvVisitor visitor);
  ~CsvFieldReader();
  CsvFieldReader(const CsvFieldReader&) = delete;
  CsvFieldReader& operator=(const CsvFieldReader&) = delete;

  // False once reading has stopped (the visitor asked, or a parse error): later bytes are not
  // looked at.
  bool feed(std::string_view bytes);
  // Ends the text, which ends a last record that has no line end; the parse error if any.
  std::expected<void, std::string> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane::support
