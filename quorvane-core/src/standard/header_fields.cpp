// A replaced value that is no longer than the old one is written over it; a longer one goes to
// the end of the text, leaving the old bytes unused. Headers are set once by a reader or a
// composer and rarely edited, so compacting would buy nothing.
#include "standard/header_fields.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace quorvane::standard {

static_assert(std::ranges::is_sorted(HeaderFields::kKnownKeys));

namespace {

// The index of `key` in the table of known keys, or the table's size. The keys are few and
// mostly differ in length, so a walk comparing lengths first beats a binary search of texts.
std::uint32_t known_index(std::string_view key) {
  for (std::uint32_t i = 0; i < HeaderFields::kKnownKeys.size(); ++i) {
    const std::string_view known = HeaderFields::kKnownKeys[i];
    if (known.size() == key.size() && known == key) return i;
  }
  return static_cast<std::uint32_t>(HeaderFields::kKnownKeys.size());
}

}  // namespace

HeaderFields::HeaderFields(std::initializer_list<value_type> pairs) {
  std::size_t bytes = 0;
  for (const auto& [key, value] : pairs) bytes += value.size();
  reserve(pairs.size(), bytes);
  for (const auto& [key, value] : pairs) {
    if (!contains(key)) set(key, value);
  }
}

std::string_view HeaderFields::key_of(const Entry& entry) const {
  if (entry.key < kOwnedKey) return kKnownKeys[entry.key];
  const std::size_t start = entry.key - kOwnedKey;
  return std::string_view(text_).substr(start, entry.offset - start);
}

HeaderFields::value_type HeaderFields::entry_pair(std::size_t index) const {
  const Entry& entry = entries_[index];
  return {key_of(entry), std::string_view(text_).substr(entry.offset, entry.size)};
}

std::size_t HeaderFields::lower_bound(std::string_view key) const {
  return lower_bound(key, known_index(key));
}

// Known keys sort as their places in the sorted table, so between two known keys the places are
// compared; only an owned key's text is compared as text.
std::size_t HeaderFields::lower_bound(std::string_view key, std::uint32_t known) const {
  const auto before = [&](const Entry& entry) {
    if (known < kKnownKeys.size() && entry.key < kOwnedKey) return entry.key < known;
    return key_of(entry) < key;
  };
  const auto found = std::ranges::partition_point(entries_, before);
  return static_cast<std::size_t>(found - entries_.begin());
}

HeaderFields::const_iterator HeaderFields::find(std::string_view key) const {
  const std::size_t index = lower_bound(key);
  if (index == entries_.size() || key_of(entries_[index]) != key) return end();
  return {this, index};
}

std::string_view HeaderFields::at(std::string_view key) const {
  const const_iterator found = find(key);
  if (found == end()) throw std::out_of_range("no header value under this key");
  return found->second;
}

std::size_t HeaderFields::slot(std::string_view key) {
  const std::uint32_t known = known_index(key);
  const std::size_t index = lower_bound(key, known);
  if (index < entries_.size() && key_of(entries_[index]) == key) return index;
  Entry entry{known, 0, 0};
  if (entry.key == kKnownKeys.size()) {
    entry.key = kOwnedKey + static_cast<std::uint32_t>(text_.size());
    text_ += key;
  }
  entry.offset = static_cast<std::uint32_t>(text_.size());
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), entry);
  return index;
}

void HeaderFields::assign_at(std::size_t index, std::string_view value) {
  Entry& entry = entries_[index];
  if (value.size() <= entry.size) {
    text_.replace(entry.offset, value.size(), value);
  } else if (entry.offset + entry.size == text_.size()) {
    // The value ends the text: it can grow where it stands.
    text_.resize(entry.offset);
    text_ += value;
  } else {
    if (entry.key >= kOwnedKey) {
      // An owned key's text must stay just before its value.
      const std::string key(key_of(entry));
      entry.key = kOwnedKey + static_cast<std::uint32_t>(text_.size());
      text_ += key;
    }
    entry.offset = static_cast<std::uint32_t>(text_.size());
    text_ += value;
  }
  entry.size = static_cast<std::uint32_t>(value.size());
}

void HeaderFields::set(std::string_view key, std::string_view value) {
  assign_at(slot(key), value);
}

HeaderFields::ValueRef HeaderFields::operator[](std::string_view key) {
  return ValueRef(*this, slot(key));
}

std::size_t HeaderFields::erase(std::string_view key) {
  const const_iterator found = find(key);
  if (found == end()) return 0;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(found.index_));
  if (entries_.empty()) text_.clear();
  return 1;
}

void HeaderFields::clear() {
  entries_.clear();
  text_.clear();
}

void HeaderFields::reserve(std::size_t entries, std::size_t bytes) {
  entries_.reserve(entries);
  text_.reserve(bytes);
}

bool operator==(const HeaderFields& a, const HeaderFields& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.entry_pair(i) != b.entry_pair(i)) return false;
  }
  return true;
}

bool operator==(const HeaderFields& a, const std::map<std::string, std::string>& b) {
  if (a.size() != b.size()) return false;
  auto other = b.begin();
  for (const auto& [key, value] : a) {
    if (key != other->first || value != other->second) return false;
    ++other;
  }
  return true;
}

}  // namespace quorvane::standard
