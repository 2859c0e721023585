// Memory that is about to be written, made ready before it is: the large texts of requests and
// answers are written once, front to back, and on their first touch their pages cost more than
// the writing itself.
#pragma once

#include <cstddef>
#include <string>

namespace quorvane::support {

// Makes the `size` bytes at `begin`, which are about to be written, ready in one step: a large
// range is asked for in huge pages and faulted in at once. A fresh page costs a fault on first
// touch, and where memory is itself mapped lazily (a virtual machine whose host backs its memory
// on demand) faulting tens of megabytes a page at a time costs several times the work done on
// them; in one step and in huge pages it costs a small part of it.
void prepare_memory(char* begin, std::size_t size);

// Reserves room for `size` more bytes of a text that is about to be written, made ready as
// prepare_memory does.
void reserve_text(std::string& text, std::size_t size);

}  // namespace quorvane::support
