// quorvane-engine: runs engine and host commands from standard input, one JSON request per line,
// and writes one JSON answer per line, flushed at once so that a caller can talk to it
// request by request. Host commands need QUORVANE_DATA_DIR.
//
// A request may be tens of megabytes, and memory touched for the first time is what such a
// request costs most (see prepare_memory): lines are read straight from the descriptor into a
// buffer that grows in place, made ready a block at a time before it is read into, and the
// buffers of the request and of its answer are kept from one line to the next, as is the memory
// the engine frees, so that a warm process pays for no fresh pages at all.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "api/shell.hpp"
#include "api/workspace_saves.hpp"
#include "engine_driver.hpp"
#include "folders.hpp"
#include "heap_pages.hpp"

namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 20;
constexpr std::size_t kFirstMapping = std::size_t{4} << 20;

// Bytes in memory mapped for them alone, so that growing never copies what is there: mremap
// moves the pages to a larger range as they are.
class MappedBuffer {
 public:
  MappedBuffer() = default;
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;
  ~MappedBuffer() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
  }

  char* data() { return data_; }
  std::size_t size() const { return size_; }

  // Room for `more` bytes after the end, made ready to be written; false when none is left.
  bool make_room(std::size_t more) {
    if (size_ + more > capacity_ && !grow(std::max(size_ + more, 2 * capacity_))) return false;
    quorvane::api::prepare_memory(data_ + size_, more);
    return true;
  }
  void added(std::size_t count) { size_ += count; }
  // Drops the first `count` bytes.
  void drop_front(std::size_t count) {
    if (count == 0) return;
    std::memmove(data_, data_ + count, size_ - count);
    size_ -= count;
  }

 private:
  bool grow(std::size_t wanted) {
    const std::size_t capacity = std::max(wanted, kFirstMapping);
    void* moved = data_ == nullptr
                      ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                      : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return false;
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
#if defined(MADV_HUGEPAGE)
    // The whole mapping is the buffer's own, so all of it may take huge pages (a hint).
    (void)::madvise(data_, capacity_, MADV_HUGEPAGE);
#endif
    return true;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Reads standard input line by line into a buffer of its own.
class LineReader {
 public:
  // The next line without its line feed (and without a CR before it); false at the end of input
  // (or when no memory is left for the line). The last line counts even without a line feed.
  bool next(std::string_view& line) {
    buffer_.drop_front(consumed_);
    consumed_ = 0;
    std::size_t searched = 0;
    for (;;) {
      const std::string_view held(buffer_.data(), buffer_.size());
      const void* found = searched < held.size() ? std::memchr(held.data() + searched, '\n',
                                                               held.size() - searched)
                                                 : nullptr;
      if (found != nullptr) {
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - held.data());
        consumed_ = end + 1;
        line = held.substr(0, end);
        break;
      }
      searched = held.size();
      if (!fill()) {
        if (held.empty()) return false;
        consumed_ = held.size();
        line = held;
        break;
      }
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  // Appends what standard input has, up to a block; false at its end or on an error.
  bool fill() {
    if (!buffer_.make_room(kReadBlock)) return false;
    ssize_t got = 0;
    do {
      got = ::read(STDIN_FILENO, buffer_.data() + buffer_.size(), kReadBlock);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    buffer_.added(static_cast<std::size_t>(got));
    return true;
  }

  MappedBuffer buffer_;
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

// Blocks below this come from the heap, and the heap keeps what is freed (up to kHeapKept):
// large blocks the engine frees (the decoded text of a request, say) stay with the process for
// the next request instead of going back to the system and coming again as fresh pages.
constexpr std::size_t kHeapBlocks = std::size_t{32} << 20;
constexpr std::size_t kHeapKept = std::size_t{1} << 30;

// Before a request larger than any before it is answered: the heap made ready for about as
// many bytes as the request has, which is what reading and answering it allocates in pieces
// below kHeapBlocks (records, decoded texts), so that those pieces find memory faulted in once,
// in huge pages, and not a page at a time. The heap keeps that memory, so later requests of up
// to that size find it there.
void prepare_heap(std::size_t request_size) {
  const std::size_t size = std::min(request_size, kHeapBlocks - 4096);
  void* block = std::malloc(size);
  if (block == nullptr) return;
  quorvane::api::prepare_memory(static_cast<char*>(block), size);
  std::free(block);
}

}  // namespace

int main(int, char** argv) {
  const auto folders = quorvane::app::resolve_driver_folders(quorvane::app::folder_inputs_from_process());
  // The whole heap in huge pages pays where a small request builds a large heap: a host command
  // loading a workspace from its file, in half the time. An engine request brings its data on
  // its line, and the heap is made ready for about that much, in huge pages, before it is read
  // (prepare_heap); asked for the whole heap as well, the allocator maps every region it grows in
  // whole huge pages, so a large request's first answer finds megabytes more of fresh memory to
  // fault in and to hold. Without a data folder there are no host commands.
  if (folders) quorvane::app::restart_with_huge_pages(argv);
  (void)mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlocks));
  (void)mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapKept));
  // Kept for the whole session, so that a page talking to the driver saves what changed, as it
  // does through the shell.
  const auto saves = std::make_shared<quorvane::api::WorkspaceSaves>();
  std::jthread building_parts;
  LineReader input;
  std::string answer;
  std::string_view line;
  std::size_t heap_ready = std::size_t{1} << 20;  // smaller requests fault in what little they need
  while (input.next(line)) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (line.size() > heap_ready) {
      prepare_heap(line.size());
      heap_ready = line.size();
    }
    quorvane::app::answer_driver_line(line, folders, saves, answer);
    answer += '\n';
    if (!write_all(answer)) return 1;
    // A workspace loaded under a label has its parts built now that its answer has gone, beside
    // the next requests as the shell builds them on its worker: a save that comes first waits
    // for them, and should the building fail, that save builds them itself.
    if (auto work = quorvane::api::loaded_parts_work(saves)) {
      if (building_parts.joinable()) building_parts.join();
      building_parts = std::jthread(std::move(work));
    }
  }
  return 0;
}
