// The header values of blocks 1 and 2 as a small flat record: one text holding the values and a
// sorted list of entries that name their key by its place in the fixed table of header keys.
// Every message carries one, so it costs two allocations of a few hundred bytes rather than a
// tree node and up to two strings per key. It reads like a map from key to value in byte order
// of the keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standard/spec.hpp"

namespace quorvane::standard {

namespace detail {
constexpr std::array<std::string_view, header_catalogue::kRows.size()> sorted_header_keys() {
  std::array<std::string_view, header_catalogue::kRows.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = header_catalogue::kRows[i].key;
  std::ranges::sort(keys);
  return keys;
}
}  // namespace detail

class HeaderFields {
 public:
  using key_type = std::string_view;
  using mapped_type = std::string_view;
  using value_type = std::pair<std::string_view, std::string_view>;
  using size_type = std::size_t;

  // The keys readers and composers set (those of the header rows), in byte order. Other keys
  // are kept too, with their text stored beside their value.
  static constexpr auto kKnownKeys = detail::sorted_header_keys();

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = HeaderFields::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type pair;
      const value_type* operator->() const { return &pair; }
    };

    const_iterator() = default;
    value_type operator*() const { return owner_->entry_pair(index_); }
    pointer operator->() const { return {**this}; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    friend class HeaderFields;
    const_iterator(const HeaderFields* owner, std::size_t index) : owner_(owner), index_(index) {}
    const HeaderFields* owner_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;

  // What `header[key]` gives: assigning to it sets the value.
  class ValueRef {
   public:
    ValueRef& operator=(std::string_view value) {
      owner_.assign_at(index_, value);
      return *this;
    }
    operator std::string_view() const { return owner_.entry_pair(index_).second; }

   private:
    friend class HeaderFields;
    ValueRef(HeaderFields& owner, std::size_t index) : owner_(owner), index_(index) {}
    HeaderFields& owner_;
    std::size_t index_;
  };

  HeaderFields() = default;
  // Like a map's: of repeated keys the first one counts.
  HeaderFields(std::initializer_list<value_type> pairs);

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, entries_.size()}; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  // The value under `key`; throws std::out_of_range when there is none.
  std::string_view at(std::string_view key) const;
  // The value under `key`, empty when there is none: how every reader of a header takes it.
  std::string_view value(std::string_view key) const {
    const const_iterator found = find(key);
    return found == end() ? std::string_view() : found->second;
  }

  // Sets `key` to `value`, adding the key when it is missing.
  void set(std::string_view key, std::string_view value);
  // The value under `key`, added empty when missing, for assignment.
  ValueRef operator[](std::string_view key);
  // Removes `key`; how many were removed (0 or 1).
  std::size_t erase(std::string_view key);
  void clear();
  // Room for `entries` keys and `bytes` of values, so that a reader that knows its sizes
  // allocates once.
  void reserve(std::size_t entries, std::size_t bytes);

  friend bool operator==(const HeaderFields& a, const HeaderFields& b);
  friend bool operator==(const HeaderFields& a, const std::map<std::string, std::string>& b);

 private:
  // `key` is an index into kKnownKeys, or kOwnedKey plus the offset of the key's own text in
  // `text_`, which then runs up to the value's offset.
  struct Entry {
    std::uint32_t key;
    std::uint32_t offset;
    std::uint32_t size;
  };
  static constexpr std::uint32_t kOwnedKey = 0x8000'0000u;

  std::string_view key_of(const Entry& entry) const;
  value_type entry_pair(std::size_t index) const;
  // The first entry whose key is not less than `key`.
  std::size_t lower_bound(std::string_view key) const;
  // The same, given `key`'s place in kKnownKeys (or the table's size for another key).
  std::size_t lower_bound(std::string_view key, std::uint32_t known) const;
  // The index of `key`'s entry, added with an empty value when missing.
  std::size_t slot(std::string_view key);
  void assign_at(std::size_t index, std::string_view value);

  std::vector<Entry> entries_;  // in byte order of their keys
  std::string text_;            // values (and keys outside the table), back to back
};

}  // namespace quorvane::standard
