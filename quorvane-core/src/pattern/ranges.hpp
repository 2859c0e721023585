// Sets of code points as sorted, disjoint ranges: the algebra of character classes ([a-z&&[^x]],
// negation, case folding) and of the generator's narrowing to printable characters.
#pragma once

#include "pattern/syntax.hpp"

namespace quorvane::pattern {

// Sorted, merged, and without surrogates (no Unicode scalar value lies in D800..DFFF).
Ranges canonical(Ranges r);
Ranges union_of(Ranges a, const Ranges& b);
// Everything from 0 to `max` that `a` does not hold.
Ranges negate(const Ranges& a, char32_t max);
Ranges intersect(const Ranges& a, const Ranges& b);
Ranges difference(const Ranges& a, const Ranges& b, char32_t max);
Ranges symmetric_difference(const Ranges& a, const Ranges& b, char32_t max);

}  // namespace quorvane::pattern
