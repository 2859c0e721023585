// The Unicode data classes need, from ICU: the Unicode forms of \d, \s and \w, simple case
// folding, and the properties \p{..} names. Tables are built once per process and read-only
// afterwards, so any number of threads may compile patterns at once.
#pragma once

#include <expected>
#include <vector>

#include "pattern/syntax.hpp"

namespace quorvane::pattern {

const Ranges& perl_unicode(PerlKind kind);
Ranges perl_ascii(PerlKind kind);

// The characters that share c's simple case fold, c included; nothing when c has no other case.
const std::vector<char32_t>* case_orbit(char32_t c);
// Adds every simple case variant of the characters in r.
void fold_unicode(Ranges& r);
// Adds the other case of the ASCII letters in r.
void fold_ascii(Ranges& r);

// The class \p{..} names (not yet negated), or the reason it names nothing.
std::expected<Ranges, const char*> unicode_property(const AstNode& node);

}  // namespace quorvane::pattern
