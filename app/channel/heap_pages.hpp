// The C library's allocator in huge pages. Loading a large workspace builds millions of small
// records, and on a machine whose memory is itself mapped on demand (a virtual machine) faulting
// their pages in one 4 KiB page at a time costs more than building them: in 2 MiB pages a
// 10,000-entry workspace loads in about half the time. glibc asks for huge pages when its tunable
// glibc.malloc.hugetlb is 1, and it reads its tunables only as a process starts, so a program
// that finds it unset starts itself again with it set (same process, same arguments), and then
// puts the environment back as it was for the programs it starts.
//
// The commands run on the window's workers, and the allocator would give each worker a heap of
// its own: mapped 64 MiB at a time, outside the huge pages of the process's main heap, and given
// back after each large command, so that the next one faults its pages in again. Loading a
// 10,000-entry workspace on a worker takes 600-800 ms on such a heap against 170-370 ms on the
// main heap, which every thread of the window therefore shares (each keeps its own cache of
// small blocks, so they seldom wait for one another).
#pragma once

#include <optional>
#include <string>

namespace quorvane::app {

// GLIBC_TUNABLES as it is to be (`current` with the allocator's huge pages asked for), or none
// when `current` already says how the allocator is to use huge pages, either way.
std::optional<std::string> tunables_with_huge_pages(const char* current);

// Starts this program again in place with the allocator's huge pages asked for, unless they are
// asked for (or refused) already. Returns only when that is not needed or cannot be done, and the
// program then goes on as it is. Started again, it puts the environment back as it was.
void restart_with_huge_pages(char** argv);

// Runs `program` in place of this process with the allocator's huge pages asked for, unless they
// are asked for (or refused) already; `program` puts the environment back as it starts
// (restart_with_huge_pages). Returns only when that is not needed or cannot be done.
void exec_with_huge_pages(const char* program, char** argv);

// Has every thread allocate from the process's main heap. Called as the program starts, before
// any other thread.
void share_main_heap();

}  // namespace quorvane::app
