#include "support/csv.hpp"
#include "temp_folder.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvane::support {
namespace {

using ::testing::ElementsAre;
using Rows = std::vector<CsvRow>;

Rows rows_of(std::string_view text) {
  auto rows = read_csv_rows(text);
  EXPECT_TRUE(rows.has_value()) << rows.error();
  return rows.value_or(Rows{});
}

TEST(CsvRead, DialectCases) {
  struct Case {
    std::string text;
    Rows rows;
  };
  const Case cases[] = {
      {"", {}},
      {"a,b\r\nc\r\n", {{"a", "b"}, {"c"}}},
      {"a,b\nc", {{"a", "b"}, {"c"}}},
      {"a,b\rc\r", {{"a", "b"}, {"c"}}},
      // fields lose White_Space, quoted ones too; no-break space and ideographic space count
      {" a ,\"  b \"\t,\xC2\xA0"
       "c\xE3\x80\x80",
       {{"a", "b", "c"}}},
      // a quote opens a quoted field only as the field's first character
      {" \"b, c\"", {{"\"b", "c\""}}},
      // blank lines, rows of commas and rows of spaces are dropped and not counted
      {"\n\r\n,,,\n   \n\"\"\nx,y\n\n", {{"x", "y"}}},
      {"a,\"b,c\",\"say \"\"hi\"\"\"", {{"a", "b,c", "say \"hi\""}}},
      // a quoted field keeps its line ends and is one field of one row
      {"\"line1\r\nline2\",z\r\nnext", {{"line1\r\nline2", "z"}, {"next"}}},
      // a quote inside a bare field is text; text after a closing quote joins the field
      {"a\"b,\"cd\"ef", {{"a\"b", "cdef"}}},
      // a trailing comma makes one more empty field; rows may differ in length
      {"a,\nb,c,d", {{"a", ""}, {"b", "c", "d"}}},
      // a leading byte-order mark reads as if it were absent
      {"\xEF\xBB\xBF"
       "bic,number",
       {{"bic", "number"}}},
      {"\xEF\xBB\xBF", {}},
      // only a leading mark is special, and a character that merely starts like one is data
      {"\xEF\xBC\x81,a", {{"\xEF\xBC\x81", "a"}}},
      {"a,\xEF\xBB\xBF", {{"a", "\xEF\xBB\xBF"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows_of(c.text), c.rows) << c.text;
  }
}

TEST(CsvRead, RecordsKeepFieldsAsTheyStand) {
  auto records = read_csv_records("\n a ,\" b \"\r\n,,\n");
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(*records, (Rows{{" a ", " b "}, {"", "", ""}}));
}

TEST(CsvRead, InvalidUtf8NamesRecordFieldAndByte) {
  auto rows = read_csv_rows(
      "x,y\n\na,b\xFF"
      "c,d\n");
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(rows.error(),
            "CSV parse error: record 1 (line 3, field: 1, byte: 5): invalid utf-8: invalid UTF-8 "
            "in field 1 near byte index 1");
  EXPECT_FALSE(read_csv_rows("\xEF\xBB"
                             "x")
                   .has_value());
}

TEST(CsvRead, AQuoteStillOpenAtTheEndNamesTheLineWhereItOpened) {
  struct Case {
    std::string text;
    std::string error;
  };
  const auto unclosed = [](std::string_view at, std::size_t quote_line) {
    return fmt::format(
        "CSV parse error: {}: unclosed quote: the quoted field that opens on line {} is not "
        "closed before the end of the text",
        at, quote_line);
  };
  const Case cases[] = {
      {"\"open,still", unclosed("record 0 (line 1, field: 0, byte: 0)", 1)},
      // without the error the second account would be read as the first one's history
      {"KAVRGB20,1,GBP,\"H1\nKAVRGB20,2,GBP,H2\n",
       unclosed("record 0 (line 1, field: 3, byte: 0)", 1)},
      // the quote opens on a later line than its record, after a closed multi-line field
      {"h1,h2\r\n\r\nx,\"ok\"\"\",\"two\nlines\",\"bad\nmore\n",
       unclosed("record 1 (line 3, field: 3, byte: 9)", 4)},
      // a doubled quote is text, so the field is still open after it
      {"a\n\"say \"\"hi\"\"", unclosed("record 1 (line 2, field: 0, byte: 2)", 2)},
      {"\xEF\xBB\xBF\"", unclosed("record 0 (line 1, field: 0, byte: 3)", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const std::expected<Rows, std::string> failed = std::unexpected(c.error);
    EXPECT_EQ(read_csv_records(c.text), failed);
    EXPECT_EQ(read_csv_rows(c.text), failed);
  }
  // A quote that closes as the text ends is no error.
  EXPECT_EQ(rows_of("a,\"b\nc\""), (Rows{{"a", "b\nc"}}));
}

// ---- Streaming -------------------------------------------------------------------------------

// The records a field reader hands over, fed in the given pieces, or its parse error.
std::expected<Rows, std::string> streamed(const std::vector<std::string_view>& pieces) {
  Rows rows;
  CsvRow record;
  std::size_t expected_record = 0;
  bool in_order = true;
  CsvFieldReader reader({
      .field =
          [&](std::size_t r, std::size_t f, std::string& text) {
            in_order = in_order && r == expected_record && f == record.size();
            record.push_back(std::move(text));
          },
      .end_record =
          [&](std::size_t r, std::size_t count) {
            in_order = in_order && r == expected_record && count == record.size();
            rows.push_back(std::move(record));
            record.clear();
            ++expected_record;
            return true;
          },
  });
  for (std::string_view piece : pieces) {
    if (!reader.feed(piece)) break;
  }
  auto finished = reader.finish();
  EXPECT_TRUE(in_order) << "records and fields out of order";
  if (!finished) return std::unexpected(finished.error());
  return rows;
}

TEST(CsvStream, AgreesWithTheBatchReaderHoweverTheTextIsCut) {
  const std::string cases[] = {
      "",
      "a,b\r\nc\r\n",
      "a,b\rc\r",
      "\n\r\n,,,\n   \n\"\"\nx,y\n\n",
      ",,,",
      "a,\"b,c\",\"say \"\"hi\"\"\"",
      "\"line1\r\nline2\",z\r\nnext",
      "a\"b,\"cd\"ef,\"\"\"\"",
      "a,\nb,c,d",
      "\"open,still\nmore",
      "a,\"b\"\"\nc",
      "x\n\"closed\"\n\"\"\"",
      "\xEF\xBB\xBF"
      "bic,number\n1,2",
      "\xEF\xBB\xBF",
      "\xEF\xBB",
      "\xEF\xBB"
      "x,y",
      "\xEF\xBB\xBF\xEF\xBB\xBF"
      "a",
      "\xEF\xBC\x81,a",
      "a,\xEF\xBB\xBF",
      // invalid UTF-8: in the first record, after earlier fields, in a quoted field over lines,
      // and a record after a bad one that is never reached
      "\xFF",
      "x,y\n\na,b\xFF"
      "c,d\n",
      "h\n\"ok\r\nstill\",\"bad\n\xC3\"\nlater,\xFF\n",
      "a,b\xC3\xA9,\xE2\x82\n",
      "\xEF\xBB\xBF\xFF,a",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const auto batch = read_csv_records(text);
    EXPECT_EQ(streamed({text}), batch);
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes.push_back(std::string_view(text).substr(i, 1));
    }
    EXPECT_EQ(streamed(bytes), batch);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      const std::string_view view = text;
      EXPECT_EQ(streamed({view.substr(0, cut), view.substr(cut)}), batch) << "cut at " << cut;
    }
  }
}

TEST(CsvStream, StopsWhereTheVisitorSays) {
  std::vector<std::string> seen;
  CsvFieldReader reader({
      .field = [&](std::size_t, std::size_t, std::string& text) { seen.push_back(text); },
      .end_record = [&](std::size_t record, std::size_t) { return record < 1; },
  });
  EXPECT_TRUE(reader.feed("a,b\n"));
  EXPECT_FALSE(reader.feed("c\nd\n"));
  EXPECT_FALSE(reader.feed("\xFF\n"));
  EXPECT_TRUE(reader.finish().has_value());  // the bad field after the stop is never read
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CsvWrite, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(write_csv_rows({}), "");
  EXPECT_EQ(write_csv_rows({{"a", "b"}, {"c"}}), "a,b\r\nc\r\n");
  EXPECT_EQ(write_csv_rows({{"A,B", "say \"x\"", "cr\rlf\n", " spaced ", ""}}),
            "\"A,B\",\"say \"\"x\"\"\",\"cr\rlf\n\", spaced ,\r\n");
}

TEST(CsvWrite, ReadingWrittenRowsGivesThemBack) {
  Rows rows = {{"A,B", "q\"uote", "multi\r\nline"}, {"x"}, {"", "tail"}};
  EXPECT_EQ(rows_of(write_csv_rows(rows)), rows);
}

class CsvFile : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    return folder_.write(name, text).string();
  }
  test_support::TempFolder folder_{"quorvane-csv"};
  const std::filesystem::path dir_ = folder_.path();
};

TEST_F(CsvFile, FirstRecordKeepsWhiteSpace) {
  std::string path = write("h.csv", "\xEF\xBB\xBF\r\n a ,\" c\",d\nrest\n");
  auto header = read_csv_file_records(path, 1);
  ASSERT_TRUE(header.has_value()) << header.error();
  EXPECT_THAT(*header, ElementsAre(ElementsAre(" a ", " c", "d")));
  auto all = read_csv_file_records(path);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->size(), 2u);
}

TEST_F(CsvFile, BadUtf8AfterTheRecordsAskedForIsNotRead) {
  std::string path = write("u.csv", "a,b\nc,\xFF\n");
  EXPECT_TRUE(read_csv_file_records(path, 1).has_value());
  auto all = read_csv_file_records(path);
  ASSERT_FALSE(all.has_value());
  EXPECT_EQ(all.error(),
            "CSV parse error: record 1 (line 2, field: 1, byte: 4): invalid utf-8: invalid UTF-8 "
            "in field 1 near byte index 0");
}

TEST_F(CsvFile, OnlyRegularFilesAreRead) {
  std::string missing = (dir_ / "none.csv").string();
  EXPECT_EQ(read_csv_file_records(missing).error(),
            "cannot read " + missing + ": No such file or directory");
  EXPECT_EQ(read_csv_file_records(dir_.string()).error(),
            "cannot read " + dir_.string() + ": Is a directory");
  // A FIFO without a writer would block a plain open for ever.
  std::string fifo = (dir_ / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_csv_file_records(fifo).error(), "cannot read " + fifo + ": not a regular file");
  EXPECT_EQ(read_csv_file_records("/dev/zero").error(),
            "cannot read /dev/zero: not a regular file");
  std::string with_nul = write("a.csv", "x") + std::string(1, '\0') + "tail";
  EXPECT_EQ(read_csv_file_records(with_nul).error(),
            "cannot read " + with_nul + ": path holds a NUL byte");
}

}  // namespace
}  // namespace quorvane::support
