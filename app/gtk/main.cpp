// The process entry of the window's program, quorvane-window: everything happens in run_app,
// once the allocator works in huge pages, one heap for every thread (heap_pages). Started by
// `quorvane` (launcher/), it has them already; started on its own, it starts itself again for
// them. On a machine without a GPU the web view paints with the CPU (painting.hpp).
#include "heap_pages.hpp"
#include "painting.hpp"
#include "run_app.hpp"

int main(int argc, char** argv) {
  quorvane::app::restart_with_huge_pages(argv);
  quorvane::app::share_main_heap();
  quorvane::app::paint_with_cpu_without_gpu();
  return quorvane::app::run_app(argc, argv);
}
