// The process entry of the desktop application: everything happens in run_app, once the
// allocator works in huge pages (heap_pages).
#include "heap_pages.hpp"
#include "run_app.hpp"

int main(int argc, char** argv) {
  quorvane::app::restart_with_huge_pages(argv);
  return quorvane::app::run_app(argc, argv);
}
