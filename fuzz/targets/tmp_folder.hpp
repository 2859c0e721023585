// One temporary folder per fuzzing process, holding the only files that the targets let the
// engine read: CSV files for file parameters and csvColumns.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quorvane::fuzz {

inline const std::filesystem::path& tmp_folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvane-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::filesystem::path path(pattern);
    auto write = [&](const char* name, const char* text) {
      std::ofstream(path / name, std::ios::binary) << text;
    };
    write("params.csv", "Ref,Amount,Name\r\nREF001,100.00,Alpha\r\nREF002,250.5,\"Be,ta\"\r\n");
    write("one.csv", "only\n");
    write("empty.csv", "");
    write("bad.csv", "a,\xff\n");
    write("quotes.csv", "\"unterminated,x\n1,2\n");
    std::filesystem::create_directory(path / "folder.csv");
    // Removed at exit so that long runs leave nothing behind.
    static const std::string keep = path.string();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(keep, ignored);
    });
    return path;
  }();
  return folder;
}

// The names a target may hand out inside tmp_folder(): the files above, a missing one and a
// folder.
inline constexpr const char* kTmpNames[] = {"params.csv", "one.csv",     "empty.csv", "bad.csv",
                                            "quotes.csv", "missing.csv", "folder.csv"};

}  // namespace quorvane::fuzz
