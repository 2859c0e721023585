// quorvane-engine: runs engine and host commands from standard input, one JSON request per line,
// and writes one JSON answer per line, flushed at once so that a caller can talk to it
// request by request. Host commands need QUORVANE_DATA_DIR.
//
// A request may be tens of megabytes: lines are read straight from the descriptor in large
// blocks, and the buffers of the request and of its answer are kept from one line to the next,
// so that a warm process no longer pays for fresh pages on every request.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "engine_driver.hpp"
#include "folders.hpp"

namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// Reads standard input line by line into a buffer of its own.
class LineReader {
 public:
  // The next line without its line feed (and without a CR before it); false at the end of input.
  // The last line counts even without a line feed.
  bool next(std::string_view& line) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
    std::size_t searched = 0;
    for (;;) {
      if (const void* found = std::memchr(buffer_.data() + searched, '\n', buffer_.size() - searched)) {
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
        consumed_ = end + 1;
        line = std::string_view(buffer_).substr(0, end);
        break;
      }
      searched = buffer_.size();
      if (!fill()) {
        if (buffer_.empty()) return false;
        consumed_ = buffer_.size();
        line = buffer_;
        break;
      }
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  // Appends what standard input has, up to a block; false at its end or on an error.
  bool fill() {
    const std::size_t old_size = buffer_.size();
    ssize_t got = 0;
    buffer_.resize_and_overwrite(old_size + kReadBlock, [&](char* data, std::size_t) {
      do {
        got = ::read(STDIN_FILENO, data + old_size, kReadBlock);
      } while (got < 0 && errno == EINTR);
      return old_size + static_cast<std::size_t>(got > 0 ? got : 0);
    });
    return got > 0;
  }

  std::string buffer_;
  std::size_t consumed_ = 0;
};

bool write_all(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

int main() {
  const auto folders = quorvane::app::resolve_driver_folders(quorvane::app::folder_inputs_from_process());
  LineReader input;
  std::string answer;
  std::string_view line;
  while (input.next(line)) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    quorvane::app::answer_driver_line(line, folders, answer);
    answer += '\n';
    if (!write_all(answer)) return 1;
  }
  return 0;
}
