#include "support/fileio.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_report.hpp"
#include "temp_folder.hpp"

namespace quorvane::support {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) { return test_support::read_bytes(path); }

// Text of `size` bytes that differs from place to place, so a piece written twice, left out or
// put in the wrong place shows.
std::string varied(std::size_t size, char first) {
  std::string text(size, first);
  for (std::size_t i = 0; i < size; i += 7) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

// Pieces that make a text large enough to be written straight to the disk by several writers,
// cut nowhere near a block: an empty one, many of an odd size, one larger than a chunk.
std::vector<std::string> large_pieces() {
  std::vector<std::string> pieces{"", varied(5 << 20, 'b')};
  for (int i = 0; i < 900; ++i)
    pieces.push_back(varied(77'777 + i % 3, static_cast<char>('c' + i % 5)));
  pieces.push_back(varied(12'345, 'e'));
  return pieces;
}

struct PiecesCase {
  std::string_view name;
  std::vector<std::string> pieces;
};

// Pieces go out in order and whole however they fall: none, empty ones among others, more of
// them than one gathering write takes, and one larger than a write step, cut by its size.
TEST(FileIo, UniqueFileHoldsThePiecesInOrder) {
  std::vector<std::string> many;
  for (int i = 0; i < 3000; ++i) many.push_back(varied(static_cast<std::size_t>(i % 50), 'm'));
  std::vector<std::string> large = large_pieces();
  const PiecesCase cases[] = {
      {"no pieces", {}},
      {"empty pieces among others", {"", "{", "", "\"a\": 1", "", "}", ""}},
      {"more pieces than one write takes", many},
      {"pieces beyond a write step",
       {varied(3, 'x'), varied((std::size_t{17} << 20) + 5, 'y'), varied(4099, 'z')}},
      {"so many bytes they go straight to the disk", large},
  };
  test_support::TempFolder folder("quorvane-fileio");
  for (const PiecesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string_view> views(c.pieces.begin(), c.pieces.end());
    std::string expected;
    for (const std::string& piece : c.pieces) expected += piece;
    auto written = write_unique_file(folder.path(), "file.tmp", views);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_TRUE(written->filename().native().starts_with("file.tmp"));
    EXPECT_TRUE(read(*written) == expected);
    struct stat info {};
    ASSERT_EQ(::stat(written->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    fs::remove(*written);
  }
}

// A write that the system cuts short and then refuses (the file size limit, reached in the
// middle of the pieces and of a chunk) fails with its reason and leaves no file, for a text
// written as any file is and for one written straight to the disk. Run in a child process, whose
// limit and signal disposition go with it.
TEST(FileIo, UniqueFileCutShortFails) {
  const std::vector<std::string> small{varied(70'000, 's'), varied(70'001, 't')};
  const std::vector<std::string> large = large_pieces();
  const std::pair<std::string_view, const std::vector<std::string>*> cases[] = {{"small", &small},
                                                                                {"large", &large}};
  test_support::TempFolder folder("quorvane-fileio");
  for (const auto& [name, pieces] : cases) {
    SCOPED_TRACE(name);
    const std::vector<std::string_view> views(pieces->begin(), pieces->end());
    std::size_t size = 0;
    for (std::string_view piece : views) size += piece.size();
    const std::string out = test_support::child_report([&] {
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = size / 2 + 4097;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      auto written = write_unique_file(folder.path(), "file.tmp", views);
      return written ? std::string("written") : written.error();
    });
    EXPECT_EQ(out, "File too large");
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
}

}  // namespace
}  // namespace quorvane::support
