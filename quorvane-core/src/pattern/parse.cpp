// Stage one: pattern text to syntax tree. The parser works on scalar values with explicit stacks
// of open groups and open classes instead of recursion, so any nesting depth parses without
// growing the call stack; once the whole text is read, the nesting check bounds the depth with a
// walk that stops as soon as the limit is passed, before anything later recurses. The tree
// records what was written (flags as items, classes as queries); the translator gives it its
// meaning, so this stage needs no Unicode data beyond white space and the letters of group names.
#include "pattern/syntax.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include <unicode/uchar.h>

#include "pattern/utf8.hpp"
#include "support/text.hpp"

namespace quorvane::pattern {

// Trees keep only the position of an entry in this table (maybe_parse_ascii_class stores the index
// of the name it found), so the order of the entries is part of what a built tree means.
// Reordering or inserting entries changes which ranges an existing index stands for. The table is
// built once, on the first call.
const std::vector<AsciiClass>& ascii_classes() {
  static const std::vector<AsciiClass> table{
      {"alnum", {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}},
      {"alpha", {{'A', 'Z'}, {'a', 'z'}}},
      {"ascii", {{0x00, 0x7F}}},
      {"blank", {{'\t', '\t'}, {' ', ' '}}},
      {"cntrl", {{0x00, 0x1F}, {0x7F, 0x7F}}},
      {"digit", {{'0', '9'}}},
      {"graph", {{'!', '~'}}},
      {"lower", {{'a', 'z'}}},
      {"print", {{' ', '~'}}},
      {"punct", {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}},
      {"space", {{'\t', '\r'}, {' ', ' '}}},
      {"upper", {{'A', 'Z'}}},
      {"word", {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}},
      {"xdigit", {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
  };
  return table;
}

namespace {

// The engine's one White_Space set: what the pattern skips is what trimming removes.
bool is_whitespace(char32_t c) { return support::is_white_space(c); }

// ICU's Alphabetic property. In this file it decides only the first character of a group name.
bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

// Alphabetic characters plus the three ICU number categories (decimal digit, letter number, other
// number). It is used for every character of a group name after the first.
bool is_alphanumeric(char32_t c) {
  if (is_alphabetic(c)) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_hex(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Requires is_hex(c); any other input falls through to the last line and gives a meaningless
// value. For example, 'b' gives 11 and 'F' gives 15.
std::uint32_t hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// These characters have a role somewhere in the syntax; some of them ('#', '&', '~', '-') matter
// only in whitespace mode or inside classes. Escaping any of them always yields the literal
// character.
bool is_meta(char32_t c) {
  return std::u32string_view(U"\\.+*?()|[]{}^$#&-~").find(c) != std::u32string_view::npos;
}

// Letters and digits stay reserved for escapes with a meaning; so do < and >.
bool is_escapeable(char32_t c) {
  // Meta characters are tested first. After that, every non-ASCII character is refused, so an
  // escaped accented letter fails as unrecognized. For example, "\%" becomes a literal '%', "\q"
  // reaches parse_escape's switch and fails, and "\<" becomes an assertion there.
  if (is_meta(c)) return true;
  if (c >= 0x80) return false;
  const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return !alnum && c != '<' && c != '>';
}

// Gives the state a flag list sets for `wanted`: true if it appears before the '-', false if after
// it, nullopt if it is absent. For the items of "?i-x", IgnoreWhitespace gives false,
// CaseInsensitive gives true and DotAll gives nullopt.
std::optional<bool> flag_state(const std::vector<Flag>& items, Flag wanted) {
  bool enable = true;
  for (Flag f : items) {
    if (f == Flag::Negation) enable = false;
    else if (f == wanted) return enable;
  }
  return std::nullopt;
}

// The parser is used once: parse is called a single time and then the nodes are taken. nodes_ is
// an arena whose children are uint32 indices into it. Nodes are never removed, so indices held on
// the group and class stacks stay valid while later nodes are appended.
class Parser {
 public:
  explicit Parser(std::u32string pattern) : p_(std::move(pattern)) {
    // This is only a hint; the vector still grows past it if a pattern needs more nodes.
    nodes_.reserve(p_.size() + 1);  // about one node per character
  }

  // The root node, or false with error() set.
  bool parse(std::uint32_t& root) {
    // This is the sequence being built at the current nesting level. Opening a group saves it on
    // groups_ and starts a fresh one, and closing the group restores it with the group appended.
    std::vector<std::uint32_t> concat;
    for (;;) {
      // In whitespace mode, spaces and comments between items are dropped here, before each item
      // is classified.
      bump_space();
      if (eof()) break;
      const char32_t c = ch();
      bool ok = true;
      if (c == '(') {
        ok = push_group(concat);
      } else if (c == ')') {
        ok = pop_group(concat);
      } else if (c == '|') {
        push_alternate(concat);
      } else if (c == '[') {
        std::uint32_t cls = 0;
        ok = parse_set_class(cls);
        if (ok) concat.push_back(cls);
      } else if (c == '?' || c == '*' || c == '+') {
        // A quantifier applies to the last item already in concat; it is not a prefix of what
        // follows.
        ok = parse_uncounted_repetition(concat);
      } else if (c == '{') {
        ok = parse_counted_repetition(concat);
      } else {
        std::uint32_t prim = 0;
        ok = parse_primitive(prim);
        if (ok) concat.push_back(prim);
      }
      // The first failure ends the parse. error_ has already been set by the callee through fail.
      if (!ok) return false;
    }
    // The end of the text acts like a final close. An open group is an error here, but a pending
    // top-level alternation is not.
    return pop_group_end(std::move(concat), root);
  }

  // Meaningful only after parse returned false; until then it is the empty default.
  const char* error() const { return error_; }
  // Returned as a non-const reference so that parse_syntax can check the arena in place and then
  // move it out.
  std::vector<AstNode>& nodes() { return nodes_; }

 private:
  // One entry is kept for each open group, plus an entry for a pending alternation. An alternation
  // entry sits directly above the group whose branches it collects, or at the bottom for the top
  // level, and its group index stays 0. ignore_whitespace holds the mode in force before the group
  // opened, which pop_group restores.
  struct GroupState {
    bool alternation = false;
    std::vector<std::uint32_t> items;  // the enclosing concatenation, or the branches so far
    std::uint32_t group = 0;
    bool ignore_whitespace = false;
  };
  // One entry is kept for each open bracket and for each pending set operator. An operator entry
  // sits above the bracket it belongs to, and its node is the finished left operand.
  struct ClassState {
    bool op = false;                   // false: an open bracket
    std::vector<std::uint32_t> items;  // open bracket: the enclosing union
    std::uint32_t node = 0;            // open bracket: its node; op: the left operand
    SetOp kind = SetOp::Intersection;
  };

  // error_ keeps a pointer to a static reason string. Returning false lets callers write `return
  // fail(...)`.
  bool fail(const char* reason) {
    error_ = reason;
    return false;
  }
  bool eof() const { return pos_ >= p_.size(); }
  char32_t ch() const { return p_[pos_]; }
  // Looks one character ahead with no regard to whitespace mode; at the last character it gives
  // nullopt.
  std::optional<char32_t> peek() const {
    if (pos_ + 1 < p_.size()) return p_[pos_ + 1];
    return std::nullopt;
  }
  // Reports whether a character remains after advancing, so "move on and make sure something
  // follows" is one test. At the end of the text it returns false without moving.
  bool bump() {
    if (eof()) return false;
    ++pos_;
    return !eof();
  }
  // The prefix must match literally. No white space is skipped inside it, even in whitespace mode.
  bool bump_if(std::u32string_view prefix) {
    if (std::u32string_view(p_).substr(pos_).starts_with(prefix)) {
      pos_ += prefix.size();
      return true;
    }
    return false;
  }
  // Acts only in whitespace mode. A '#' comment runs through its newline; a comment that reaches
  // the end of the text consumes the rest of it.
  void bump_space() {
    if (!ignore_whitespace_) return;
    while (!eof()) {
      if (is_whitespace(ch())) {
        bump();
      } else if (ch() == '#') {
        bump();
        while (!eof()) {
          const char32_t c = ch();
          bump();
          if (c == '\n') break;
        }
      } else {
        break;
      }
    }
  }
  // False when nothing remains, whether right after the current character or after the skipped
  // white space and comments.
  bool bump_and_bump_space() {
    if (!bump()) return false;
    bump_space();
    return !eof();
  }
  // The next character after the current one, skipping white space in whitespace mode. A
  // comment is not skipped here, as in the Rust regex parser, so that patterns read the same.
  std::optional<char32_t> peek_space() const {
    // Outside whitespace mode this is a plain peek. In this file it serves only to decide whether
    // a '-' inside a class starts a range.
    if (!ignore_whitespace_) return peek();
    if (eof()) return std::nullopt;
    std::size_t start = pos_ + 1;
    bool in_comment = false;
    for (std::size_t i = start; i < p_.size(); ++i) {
      const char32_t c = p_[i];
      if (is_whitespace(c)) continue;
      if (!in_comment && c == '#') {
        in_comment = true;
      } else if (in_comment && c == '\n') {
        in_comment = false;
      } else {
        start = i;
        break;
      }
    }
    if (start < p_.size()) return p_[start];
    return std::nullopt;
  }

  // The new node's index is its position in the arena; the returned uint32 is how every other node
  // refers to it.
  std::uint32_t add(AstNode node) {
    nodes_.push_back(std::move(node));
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }
  std::uint32_t add_kind(Ast kind, std::vector<std::uint32_t> children = {}) {
    AstNode node;
    node.kind = kind;
    node.children = std::move(children);
    return add(std::move(node));
  }
  std::uint32_t add_literal(char32_t c, bool hex_byte = false) {
    AstNode node;
    node.kind = Ast::Literal;
    node.c = c;
    node.hex_byte = hex_byte;
    return add(std::move(node));
  }
  std::uint32_t add_assertion(RegexAssertion kind) {
    AstNode node;
    node.kind = Ast::Assertion;
    node.assertion = kind;
    return add(std::move(node));
  }
  // Zero items give a new Empty node, one item is returned as it is with no wrapper, and more
  // items get a node of kind `many`. For example, the body of "(a)" is the literal itself, while
  // "(ab)" gets a Concat. The nesting check therefore counts no level for a single-item body.
  std::uint32_t into_ast(std::vector<std::uint32_t> items, Ast many) {
    if (items.empty()) return add_kind(Ast::Empty);
    if (items.size() == 1) return items[0];
    return add_kind(many, std::move(items));
  }

  // --- groups and alternation ---

  bool push_group(std::vector<std::uint32_t>& concat) {
    std::uint32_t node = 0;
    bool set_flags = false;
    // On return, the new node is either a Flags item like "(?x)" or a group that is still open.
    if (!parse_group(node, set_flags)) return false;
    if (set_flags) {
      // A bare flag group changes the mode for the rest of the enclosing group. Its node is an
      // item of concat, which take_repeated refuses to repeat.
      if (auto x = flag_state(nodes_[node].flags, Flag::IgnoreWhitespace)) ignore_whitespace_ = *x;
      concat.push_back(node);
      return true;
    }
    const bool old = ignore_whitespace_;
    bool next = old;
    // Only "(?flags:...)" can change the mode, and only inside itself. Capturing groups carry no
    // flags and keep the outer mode.
    if (nodes_[node].group == GroupKind::NonCapturing) {
      if (auto x = flag_state(nodes_[node].flags, Flag::IgnoreWhitespace)) next = *x;
    }
    // The outer sequence and the outer mode are saved so that pop_group can put both back.
    groups_.push_back({false, std::move(concat), node, old});
    concat = {};
    ignore_whitespace_ = next;
    return true;
  }

  // For "(a|b)", the stack at ')' holds the group with the pending alternation [a] above it, and
  // concat holds [b]. The alternation entry is popped, its branches become Alternation[a, b], and
  // that becomes the group's one child. An alternation entry with no group below it means a ')'
  // with no '('.
  bool pop_group(std::vector<std::uint32_t>& concat) {
    if (groups_.empty()) return fail(why::kGroupUnopened);
    GroupState top = std::move(groups_.back());
    groups_.pop_back();
    std::optional<std::vector<std::uint32_t>> branches;
    if (top.alternation) {
      if (groups_.empty() || groups_.back().alternation) return fail(why::kGroupUnopened);
      branches = std::move(top.items);
      top = std::move(groups_.back());
      groups_.pop_back();
    }
    // The enclosing mode applies from the character after ')' onward, since the main loop skips
    // white space only on its next pass.
    ignore_whitespace_ = top.ignore_whitespace;
    bump();
    std::uint32_t body = into_ast(std::move(concat), Ast::Concat);
    if (branches) {
      branches->push_back(body);
      body = into_ast(std::move(*branches), Ast::Alternation);
    }
    // The group node was created with no children when it opened; its body is attached only now
    // that it is complete.
    nodes_[top.group].children = {body};
    concat = std::move(top.items);
    concat.push_back(top.group);
    return true;
  }

  // Closes the current branch. A group pushes its own entry above any outer alternation, so
  // "a|(b|c)" starts a second, separate pending alternation inside the group instead of extending
  // the outer one.
  void push_alternate(std::vector<std::uint32_t>& concat) {
    const std::uint32_t item = into_ast(std::move(concat), Ast::Concat);
    concat = {};
    if (!groups_.empty() && groups_.back().alternation) {
      groups_.back().items.push_back(item);
    } else {
      groups_.push_back({true, {item}, 0, false});
    }
    bump();
  }

  // At the end of the text, the only leftover the parser accepts is a single top-level alternation
  // entry. "a|b" becomes Alternation[a, b], while "(a|b" still has the group below its alternation
  // and fails as unclosed.
  bool pop_group_end(std::vector<std::uint32_t> concat, std::uint32_t& root) {
    if (groups_.empty()) {
      root = into_ast(std::move(concat), Ast::Concat);
      return true;
    }
    GroupState top = std::move(groups_.back());
    groups_.pop_back();
    if (!top.alternation) return fail(why::kGroupUnclosed);
    top.items.push_back(into_ast(std::move(concat), Ast::Concat));
    root = add_kind(Ast::Alternation, std::move(top.items));
    if (!groups_.empty()) return fail(why::kGroupUnclosed);
    return true;
  }

  bool parse_group(std::uint32_t& node, bool& set_flags) {
    bump();  // (
    bump_space();
    // Look-behind prefixes are tested before "?<", so "(?<=" is never read as the start of a group
    // name.
    if (bump_if(U"?=") || bump_if(U"?!") || bump_if(U"?<=") || bump_if(U"?<!")) {
      return fail(why::kUnsupportedLookAround);
    }
    set_flags = false;
    if (bump_if(U"?P<") || bump_if(U"?<")) {
      AstNode group;
      group.kind = Ast::Group;
      group.group = GroupKind::CaptureName;
      if (!next_capture_index(group.capture_index)) return false;
      if (!parse_capture_name(group.name)) return false;
      node = add(std::move(group));
      return true;
    }
    // "(?:" gives a non-capturing group with an empty flag list, "(?i:" gives one with flags, and
    // "(?i)" gives a Flags item.
    if (bump_if(U"?")) {
      if (eof()) return fail(why::kGroupUnclosed);
      std::vector<Flag> flags;
      if (!parse_flags(flags)) return false;
      // parse_flags stops only at ':' or ')', so `end` is one of those two.
      const char32_t end = ch();
      bump();
      AstNode result;
      result.flags = std::move(flags);
      if (end == ')') {
        // (?) reads as a repetition operator with nothing before it.
        if (result.flags.empty()) return fail(why::kRepetitionMissing);
        result.kind = Ast::Flags;
        set_flags = true;
      } else {
        result.kind = Ast::Group;
        result.group = GroupKind::NonCapturing;
      }
      node = add(std::move(result));
      return true;
    }
    AstNode group;
    group.kind = Ast::Group;
    group.group = GroupKind::CaptureIndex;
    if (!next_capture_index(group.capture_index)) return false;
    node = add(std::move(group));
    return true;
  }

  // Indices start at 1 and follow the order of the opening parentheses, counting named and unnamed
  // groups alike.
  bool next_capture_index(std::uint32_t& index) {
    if (capture_count_ == UINT32_MAX) return fail(why::kCaptureLimit);
    index = ++capture_count_;
    return true;
  }

  // Name characters are read with a plain bump, so white space inside a name is refused even in
  // whitespace mode. For example, "(?<ab>x)" gives "ab", and "(?<1a>" fails on its first
  // character.
  bool parse_capture_name(std::string& name) {
    if (eof()) return fail(why::kGroupNameUnexpectedEof);
    const std::size_t start = pos_;
    for (;;) {
      if (ch() == '>') break;
      const bool first = pos_ == start;
      const char32_t c = ch();
      const bool ok = first ? (c == '_' || is_alphabetic(c))
                            : (c == '_' || c == '.' || c == '[' || c == ']' || is_alphanumeric(c));
      if (!ok) return fail(why::kGroupNameInvalid);
      if (!bump()) break;
    }
    const std::size_t end = pos_;
    if (eof()) return fail(why::kGroupNameUnexpectedEof);
    bump();  // >
    // This is "(?<>", checked only after the '>' has been consumed.
    if (end == start) return fail(why::kGroupNameEmpty);
    name = to_utf8(std::u32string_view(p_).substr(start, end - start));
    // Names must be unique across the whole pattern, so the same name in two different branches
    // fails too.
    if (!capture_names_.insert(name).second) return fail(why::kGroupNameDuplicate);
    return true;
  }

  // The caller has already checked that a character is present. Every bump must leave another
  // character, so "(?i" fails as unexpected end. "(?i-)" fails on the dangling '-', while "(?-i)"
  // is accepted.
  bool parse_flags(std::vector<Flag>& flags) {
    bool last_was_negation = false;
    while (ch() != ':' && ch() != ')') {
      if (ch() == '-') {
        last_was_negation = true;
        if (std::ranges::find(flags, Flag::Negation) != flags.end()) {
          return fail(why::kFlagRepeatedNegation);
        }
        flags.push_back(Flag::Negation);
      } else {
        last_was_negation = false;
        Flag flag;
        switch (ch()) {
          case 'i': flag = Flag::CaseInsensitive; break;
          case 'm': flag = Flag::MultiLine; break;
          case 's': flag = Flag::DotAll; break;
          case 'U': flag = Flag::SwapGreed; break;
          case 'u': flag = Flag::Unicode; break;
          case 'R': flag = Flag::Crlf; break;
          case 'x': flag = Flag::IgnoreWhitespace; break;
          default: return fail(why::kFlagUnrecognized);
        }
        // The search covers both sides of the '-', so "(?i-i)" fails as a duplicate just as
        // "(?ii)" does.
        if (std::ranges::find(flags, flag) != flags.end()) return fail(why::kFlagDuplicate);
        flags.push_back(flag);
      }
      if (!bump()) return fail(why::kFlagUnexpectedEof);
    }
    if (last_was_negation) return fail(why::kFlagDanglingNegation);
    return true;
  }

  // --- repetition ---

  bool take_repeated(std::vector<std::uint32_t>& concat, std::uint32_t& sub) {
    // After a '|' or at the start of a group, concat is empty, so "|*" and "(*" fail here. A Flags
    // item such as "(?i)*" is refused as well. A Repetition is accepted, so "a**" nests one
    // repetition in another.
    if (concat.empty()) return fail(why::kRepetitionMissing);
    sub = concat.back();
    if (nodes_[sub].kind == Ast::Empty || nodes_[sub].kind == Ast::Flags) {
      return fail(why::kRepetitionMissing);
    }
    concat.pop_back();
    return true;
  }

  bool parse_uncounted_repetition(std::vector<std::uint32_t>& concat) {
    const char32_t op = ch();
    std::uint32_t sub = 0;
    if (!take_repeated(concat, sub)) return false;
    AstNode rep;
    rep.kind = Ast::Repetition;
    rep.children = {sub};
    // For '*' and '+', max is left unset, which means no upper bound.
    if (op == '?') { rep.min = 0; rep.max = 1; }
    else if (op == '*') { rep.min = 0; }
    else { rep.min = 1; }
    // bump reports whether a character follows, so a trailing quantifier at the end of the text
    // never looks past the end.
    if (bump() && ch() == '?') {
      rep.greedy = false;
      bump();
    }
    concat.push_back(add(std::move(rep)));
    return true;
  }

  // A decimal with white space allowed around and between its digits; either the number or
  // the reason it is not one.
  std::expected<std::uint32_t, const char*> parse_decimal() {
    while (!eof() && is_whitespace(ch())) bump();
    // Before the loop, leading white space is skipped in every mode. Digits may be separated by
    // white space only in whitespace mode, through bump_and_bump_space.
    bool any = false;
    std::uint64_t value = 0;
    while (!eof() && ch() >= '0' && ch() <= '9') {
      any = true;
      // Digits stop adding once the value passes UINT32_MAX, so the uint64 cannot overflow. For
      // example, "4294967296" stops at that value and is refused as invalid.
      if (value <= UINT32_MAX) value = value * 10 + (ch() - '0');
      bump_and_bump_space();
    }
    while (!eof() && is_whitespace(ch())) bump_and_bump_space();
    if (!any) return std::unexpected(why::kDecimalEmpty);
    if (value > UINT32_MAX) return std::unexpected(why::kDecimalInvalid);
    return static_cast<std::uint32_t>(value);
  }

  // An empty count gets a repetition-specific reason; every other reason passes through unchanged.
  std::expected<std::uint32_t, const char*> parse_count() {
    auto count = parse_decimal();
    if (!count && count.error() == why::kDecimalEmpty) {
      return std::unexpected(why::kRepetitionCountDecimalEmpty);
    }
    return count;
  }

  // Accepts {n}, {n,} and {n,m}. "a{3}" gives 3..3, "a{2,}" gives min 2 with no max, and "a{,5}"
  // fails with the empty-count reason. The first count is read before the ',' is seen, but its
  // error is raised only after the closing checks that come first. For example, "a{," is reported
  // as unclosed.
  bool parse_counted_repetition(std::vector<std::uint32_t>& concat) {
    std::uint32_t sub = 0;
    if (!take_repeated(concat, sub)) return false;
    if (!bump_and_bump_space()) return fail(why::kRepetitionCountUnclosed);
    const auto first = parse_count();
    if (eof()) return fail(why::kRepetitionCountUnclosed);
    AstNode rep;
    rep.kind = Ast::Repetition;
    rep.children = {sub};
    if (ch() == ',') {
      if (!bump_and_bump_space()) return fail(why::kRepetitionCountUnclosed);
      if (ch() != '}') {
        if (!first) return fail(first.error());
        const auto last = parse_count();
        if (!last) return fail(last.error());
        rep.min = *first;
        rep.max = *last;
      } else {
        if (!first) return fail(first.error());
        rep.min = *first;
      }
    } else {
      if (!first) return fail(first.error());
      rep.min = *first;
      rep.max = *first;
    }
    // The brace must close right after the counts. "a{2 x}" outside whitespace mode fails here.
    if (eof() || ch() != '}') return fail(why::kRepetitionCountUnclosed);
    if (bump_and_bump_space() && ch() == '?') {
      rep.greedy = false;
      bump();
    }
    // This check runs after the lazy '?' is consumed, so "a{5,2}?" still fails as an invalid
    // count.
    if (rep.max && rep.min > *rep.max) return fail(why::kRepetitionCountInvalid);
    concat.push_back(add(std::move(rep)));
    return true;
  }

  // --- primitives and escapes ---

  bool parse_primitive(std::uint32_t& node) {
    // Every character that the main loop does not treat as special becomes a literal, including
    // '}' and ']' outside a class.
    switch (ch()) {
      case '\\':
        return parse_escape(node);
      case '.':
        node = add_kind(Ast::Dot);
        bump();
        return true;
      case '^':
        node = add_assertion(RegexAssertion::StartLine);
        bump();
        return true;
      case '$':
        node = add_assertion(RegexAssertion::EndLine);
        bump();
        return true;
      default:
        node = add_literal(ch());
        bump();
        return true;
    }
  }

  // Any digit fails as a backreference, so "\0" is refused too. Escapes that read further
  // characters (hex, Unicode and Perl classes) are dispatched before the generic bump. Every other
  // escape is one character whose meaning is chosen after stepping past it.
  bool parse_escape(std::uint32_t& node) {
    if (!bump()) return fail(why::kEscapeUnexpectedEof);
    const char32_t c = ch();
    if (c >= '0' && c <= '9') return fail(why::kUnsupportedBackreference);
    if (c == 'x' || c == 'u' || c == 'U') return parse_hex(node);
    if (c == 'p' || c == 'P') return parse_unicode_class(node);
    if (c == 'd' || c == 's' || c == 'w' || c == 'D' || c == 'S' || c == 'W') {
      AstNode perl;
      perl.kind = Ast::PerlClass;
      perl.negated = c == 'D' || c == 'S' || c == 'W';
      perl.perl = (c == 'd' || c == 'D') ? PerlKind::Digit
                  : (c == 's' || c == 'S') ? PerlKind::Space
                                           : PerlKind::Word;
      bump();
      node = add(std::move(perl));
      return true;
    }
    bump();
    if (is_escapeable(c)) {
      node = add_literal(c);
      return true;
    }
    switch (c) {
      case 'a': node = add_literal(0x07); return true;
      case 'f': node = add_literal(0x0C); return true;
      case 't': node = add_literal('\t'); return true;
      case 'n': node = add_literal('\n'); return true;
      case 'r': node = add_literal('\r'); return true;
      case 'v': node = add_literal(0x0B); return true;
      case 'A': node = add_assertion(RegexAssertion::StartText); return true;
      case 'z': node = add_assertion(RegexAssertion::EndText); return true;
      case 'B': node = add_assertion(RegexAssertion::NotWordBoundary); return true;
      case '<': node = add_assertion(RegexAssertion::WordStart); return true;
      case '>': node = add_assertion(RegexAssertion::WordEnd); return true;
      case 'b': {
        RegexAssertion kind = RegexAssertion::WordBoundary;
        if (!eof() && ch() == '{') {
          if (!maybe_parse_special_word_boundary(kind)) return false;
        }
        node = add_assertion(kind);
        return true;
      }
      default:
        return fail(why::kEscapeUnrecognized);
    }
  }

  // After \b: \b{start}, \b{end}, \b{start-half} or \b{end-half}; anything else that does not
  // begin with a letter or '-' is left for the counted-repetition parser.
  bool maybe_parse_special_word_boundary(RegexAssertion& kind) {
    // The start is saved so that a '{' not followed by a letter or '-' is read again by the main
    // loop. For example, "\b{3}" becomes the assertion and then a counted repetition of it.
    auto valid = [](char32_t c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    };
    const std::size_t start = pos_;
    if (!bump_and_bump_space()) return fail(why::kSpecialWordOrRepetitionUnexpectedEof);
    if (!valid(ch())) {
      pos_ = start;
      return true;
    }
    std::string word;
    // In whitespace mode the word is collected across white space. Any word other than the four
    // known ones, such as "\b{foo}", fails.
    while (!eof() && valid(ch())) {
      word += static_cast<char>(ch());
      bump_and_bump_space();
    }
    if (eof() || ch() != '}') return fail(why::kSpecialWordBoundaryUnclosed);
    bump();
    if (word == "start") kind = RegexAssertion::WordStart;
    else if (word == "end") kind = RegexAssertion::WordEnd;
    else if (word == "start-half") kind = RegexAssertion::WordStartHalf;
    else if (word == "end-half") kind = RegexAssertion::WordEndHalf;
    else return fail(why::kSpecialWordBoundaryUnrecognized);
    return true;
  }

  bool parse_hex(std::uint32_t& node) {
    const char32_t kind = ch();
    const int digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 8;
    if (!bump_and_bump_space()) return fail(why::kEscapeUnexpectedEof);
    std::uint64_t value = 0;
    if (ch() == '{') {
      bool any = false;
      while (bump_and_bump_space() && ch() != '}') {
        if (!is_hex(ch())) return fail(why::kEscapeHexInvalidDigit);
        any = true;
        if (value <= kMaxScalar) value = value * 16 + hex_value(ch());
      }
      if (eof()) return fail(why::kEscapeUnexpectedEof);
      bump_and_bump_space();  // }
      if (!any) return fail(why::kEscapeHexEmpty);
      if (value > kMaxScalar || (value >= 0xD800 && value <= 0xDFFF)) {
        return fail(why::kEscapeHexInvalid);
      }
      node = add_literal(static_cast<char32_t>(value));
      return true;
    }
    for (int i = 0; i < digits; ++i) {
      if (i > 0 && !bump_and_bump_space()) return fail(why::kEscapeUnexpectedEof);
      if (!is_hex(ch())) return fail(why::kEscapeHexInvalidDigit);
      value = value * 16 + hex_value(ch());
    }
    bump_and_bump_space();
    if (value > kMaxScalar || (value >= 0xD800 && value <= 0xDFFF)) {
      return fail(why::kEscapeHexInvalid);
    }
    // hex_byte is set only for the fixed two-digit \x form. "\x41" gives 'A' with the mark, while
    // "\x{41}" gives 'A' without it.
    node = add_literal(static_cast<char32_t>(value), kind == 'x');
    return true;
  }

  // The text inside the braces is split at the first "!=", which flips the negation; otherwise it
  // is split at the first ':' or '='. For example, "\p{Script=Greek}" gives name "Script" and
  // value "Greek", and "\P{sc!=Greek}" ends up not negated. Names are not checked here.
  bool parse_unicode_class(std::uint32_t& node) {
    AstNode cls;
    cls.kind = Ast::UnicodeClass;
    cls.negated = ch() == 'P';
    if (!bump_and_bump_space()) return fail(why::kEscapeUnexpectedEof);
    if (ch() == '{') {
      std::u32string body;
      while (bump_and_bump_space() && ch() != '}') body += ch();
      if (eof()) return fail(why::kEscapeUnexpectedEof);
      bump();
      const std::string text = to_utf8(body);
      std::size_t at = 0;
      std::size_t skip = 0;
      if ((at = text.find("!=")) != std::string::npos) {
        skip = 2;
        cls.negated = !cls.negated;
      } else if ((at = text.find(':')) != std::string::npos ||
                 (at = text.find('=')) != std::string::npos) {
        skip = 1;
      }
      if (skip != 0) {
        cls.query = UnicodeQuery::NamedValue;
        cls.name = text.substr(0, at);
        cls.value = text.substr(at + skip);
      } else {
        cls.query = UnicodeQuery::Named;
        cls.name = text;
      }
    } else {
      const char32_t c = ch();
      // "\p\" is refused; any other single character after \p or \P becomes the one-letter query.
      if (c == '\\') return fail(why::kUnicodeClassInvalid);
      bump_and_bump_space();
      cls.query = UnicodeQuery::OneLetter;
      append_utf8(cls.name, c);
    }
    node = add(std::move(cls));
    return true;
  }

  // --- bracketed classes ---

  bool parse_set_class(std::uint32_t& out) {
    // Starts at the '[' and returns when the outermost bracket closes. Brackets and pending
    // operators are held on classes_, not the call stack. For example, "[a-z&&[^aeiou]]" gives a
    // Bracketed node holding an Intersection of the range and a negated nested Bracketed.
    std::vector<std::uint32_t> items;
    for (;;) {
      bump_space();
      if (eof()) return fail(why::kClassUnclosed);
      const char32_t c = ch();
      if (c == '[') {
        // Only a '[' inside an open bracket may start "[:name:]". If that fails, it opens a nested
        // bracket.
        if (!classes_.empty()) {
          std::uint32_t ascii = 0;
          if (maybe_parse_ascii_class(ascii)) {
            items.push_back(ascii);
            continue;
          }
        }
        if (!push_class_open(items)) return false;
      } else if (c == ']') {
        bool done = false;
        pop_class(items, done, out);
        if (done) return true;
      } else if (c == '&' && peek() == U'&') {
        bump_if(U"&&");
        push_class_op(SetOp::Intersection, items);
      } else if (c == '-' && peek() == U'-') {
        bump_if(U"--");
        push_class_op(SetOp::Difference, items);
      } else if (c == '~' && peek() == U'~') {
        bump_if(U"~~");
        push_class_op(SetOp::SymmetricDifference, items);
      } else {
        std::uint32_t item = 0;
        if (!parse_set_class_range(item)) return false;
        items.push_back(item);
      }
    }
  }

  // Leading '-' characters are taken as literals, and a ']' directly after "[" or "[^" is also
  // literal: "[]a]" holds ']' and 'a'. After a leading '-', a ']' closes the class, so "[-]" holds
  // only '-'.
  bool push_class_open(std::vector<std::uint32_t>& items) {
    if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    AstNode bracket;
    bracket.kind = Ast::Bracketed;
    if (ch() == '^') {
      bracket.negated = true;
      if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    }
    // Leading '-' are literal; so is a ']' first in the class, so [] cannot be written.
    std::vector<std::uint32_t> nested;
    while (ch() == '-') {
      nested.push_back(add_literal('-'));
      if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    }
    if (nested.empty() && ch() == ']') {
      nested.push_back(add_literal(']'));
      if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    }
    // The node is created now with no children. pop_class fills them in once the closing ']' is
    // reached.
    const std::uint32_t node = add(std::move(bracket));
    classes_.push_back({false, std::move(items), node, SetOp::Intersection});
    items = std::move(nested);
    return true;
  }

  // A pending operator sits above its bracket, so it takes the current union as its right operand
  // before the bracket is popped. For "[a&&b]", the ']' gives Intersection(a, b) as the bracket's
  // one child.
  void pop_class(std::vector<std::uint32_t>& items, bool& done, std::uint32_t& out) {
    const std::uint32_t set = pop_class_op(into_ast(std::move(items), Ast::Union));
    ClassState open = std::move(classes_.back());
    classes_.pop_back();
    bump();  // ]
    nodes_[open.node].children = {set};
    if (classes_.empty()) {
      out = open.node;
      done = true;
      items = {};
      return;
    }
    items = std::move(open.items);
    items.push_back(open.node);
    done = false;
  }

  // Any earlier pending operator is closed first, so operators group from the left: "a&&b--c"
  // gives Difference(Intersection(a, b), c).
  void push_class_op(SetOp kind, std::vector<std::uint32_t>& items) {
    const std::uint32_t lhs = pop_class_op(into_ast(std::move(items), Ast::Union));
    classes_.push_back({true, {}, lhs, kind});
    items = {};
  }

  std::uint32_t pop_class_op(std::uint32_t rhs) {
    if (classes_.empty() || !classes_.back().op) return rhs;
    const ClassState op = std::move(classes_.back());
    classes_.pop_back();
    AstNode node;
    node.kind = Ast::BinaryOp;
    node.op = op.kind;
    node.children = {op.node, rhs};
    return add(std::move(node));
  }

  // Escapes inside a class use the same escape parser, so assertions and other kinds can come back
  // here. parse_set_class_range refuses everything except literals and Unicode or Perl classes.
  bool parse_set_class_item(std::uint32_t& node) {
    if (ch() == '\\') return parse_escape(node);
    node = add_literal(ch());
    bump();
    return true;
  }

  bool parse_set_class_range(std::uint32_t& item) {
    std::uint32_t first = 0;
    if (!parse_set_class_item(first)) return false;
    bump_space();
    if (eof()) return fail(why::kClassUnclosed);
    // A '-' starts a range only when neither ']' nor another '-' follows it. "[a-]" is 'a'
    // followed by a literal '-', and "[a--b]" leaves the "--" for the difference operator.
    if (ch() != '-' || peek_space() == U']' || peek_space() == U'-') {
      const Ast kind = nodes_[first].kind;
      if (kind != Ast::Literal && kind != Ast::UnicodeClass && kind != Ast::PerlClass) {
        return fail(why::kClassEscapeInvalid);
      }
      item = first;
      return true;
    }
    if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    std::uint32_t last = 0;
    if (!parse_set_class_item(last)) return false;
    // Both ends of a range must be single characters, though "\x41" counts as one. "[a-\d]" fails
    // here, and "[z-a]" fails on its order.
    if (nodes_[first].kind != Ast::Literal || nodes_[last].kind != Ast::Literal) {
      return fail(why::kClassRangeLiteral);
    }
    if (nodes_[first].c > nodes_[last].c) return fail(why::kClassRangeInvalid);
    item = add_kind(Ast::Range, {first, last});
    return true;
  }

  // [:name:] or [:^name:] inside a bracketed class; on anything else the position is restored.
  bool maybe_parse_ascii_class(std::uint32_t& node) {
    // Called at a '[' inside a class. Any mismatch restores the position to that '[', so
    // "[[:foo:]]" with an unknown name opens a nested bracket holding ':', 'f', 'o', 'o' and ':'.
    const std::size_t start = pos_;
    auto give_up = [&] {
      pos_ = start;
      return false;
    };
    if (!bump() || ch() != ':') return give_up();
    if (!bump()) return give_up();
    bool negated = false;
    if (ch() == '^') {
      negated = true;
      if (!bump()) return give_up();
    }
    const std::size_t name_start = pos_;
    // Scans to the next ':' with a plain bump; white space is never skipped inside the name.
    while (ch() != ':' && bump()) {
    }
    if (eof()) return give_up();
    const std::string name = to_utf8(std::u32string_view(p_).substr(name_start, pos_ - name_start));
    if (!bump_if(U":]")) return give_up();
    const auto& table = ascii_classes();
    const auto it = std::ranges::find(table, std::string_view(name), &AsciiClass::name);
    if (it == table.end()) return give_up();
    AstNode cls;
    cls.kind = Ast::AsciiClass;
    cls.ascii = static_cast<std::size_t>(it - table.begin());
    cls.negated = negated;
    node = add(std::move(cls));
    return true;
  }

  // The pattern as decoded scalar values. pos_ indexes into it, and eof() is pos_ reaching its
  // size.
  std::u32string p_;
  std::size_t pos_ = 0;
  bool ignore_whitespace_ = false;
  std::uint32_t capture_count_ = 0;
  // Holds every group name seen so far, used only to refuse duplicates.
  std::set<std::string> capture_names_;
  std::vector<AstNode> nodes_;
  std::vector<GroupState> groups_;
  std::vector<ClassState> classes_;
  const char* error_ = "";
};

// Depth counts groups, bracketed classes, class unions and set operations, repetitions,
// concatenations and alternations, as the Rust regex parser counts them; the walk stops as soon
// as the limit is passed, so it never recurses deeper than the limit.
bool within_nest_limit(const std::vector<AstNode>& nodes, std::uint32_t index, std::size_t depth) {
  // depth is passed by value, so each path from the root is counted on its own. For example,
  // "((a))" reaches depth 2, and the literal adds nothing. A child is visited only while its
  // parent stayed within the limit.
  const AstNode& node = nodes[index];
  switch (node.kind) {
    case Ast::Bracketed: case Ast::Union: case Ast::BinaryOp: case Ast::Repetition:
    case Ast::Group: case Ast::Alternation: case Ast::Concat:
      if (++depth > kRegexNestLimit) return false;
      break;
    default:
      break;
  }
  for (std::uint32_t child : node.children) {
    if (!within_nest_limit(nodes, child, depth)) return false;
  }
  return true;
}

}  // namespace

std::expected<SyntaxTree, RegexError> parse_syntax(std::string_view pattern) {
  // The size is checked in bytes before decoding. Exceeding it is reported as a generation
  // refusal, not a syntax error.
  if (pattern.size() > kRegexMaxPatternBytes) {
    return std::unexpected(generate_error("the expression is longer than " +
                                          std::to_string(kRegexMaxPatternBytes) + " bytes"));
  }
  auto chars = decode_utf8(pattern);
  if (!chars) return std::unexpected(syntax_error(why::kNotUtf8));
  Parser parser(std::move(*chars));
  SyntaxTree tree;
  // parser.error() is read only after parse returns false, so it always names a reason set by
  // fail.
  if (!parser.parse(tree.root)) return std::unexpected(syntax_error(parser.error()));
  // The depth check walks the arena before it is moved out. Later stages that recurse over the
  // tree then never meet more than kRegexNestLimit levels.
  if (!within_nest_limit(parser.nodes(), tree.root, 0)) {
    return std::unexpected(syntax_error(why::kNestLimitExceeded));
  }
  tree.nodes = std::move(parser.nodes());
  return tree;
}

}  // namespace quorvane::pattern
