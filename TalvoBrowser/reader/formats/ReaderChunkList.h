#pragma once
// The chunks of a document. Each chunk is an immutable text, held in memory and shared, or lying in a
// chapter's mapped text (a long book's text is not held in the program's memory): the snapshots of one
// progressive load share the chunks they have in common, so a new snapshot copies pointers, never the
// book's text. A chunk is read as a view, valid while the list (or a copy of it) lives.
#include "reader/formats/ReaderTextStore.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reader {

class ReaderChunkList {
public:
  using SharedChunk = std::shared_ptr<const std::string>;
  using Mapping = std::shared_ptr<const ReaderTextMapping>;

private:
  struct Entry {
    SharedChunk held;
    Mapping mapped;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;

    std::string_view text() const { return held ? std::string_view(*held) : mapped->text().substr(offset, length); }
  };

public:
  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;

    const_iterator() = default;
    explicit const_iterator(std::vector<Entry>::const_iterator at) : at(at) {}
    reference operator*() const { return at->text(); }
    reference operator[](difference_type n) const { return at[n].text(); }
    const_iterator& operator++() { ++at; return *this; }
    const_iterator operator++(int) { auto copy = *this; ++at; return copy; }
    const_iterator& operator--() { --at; return *this; }
    const_iterator operator--(int) { auto copy = *this; --at; return copy; }
    const_iterator& operator+=(difference_type n) { at += n; return *this; }
    const_iterator& operator-=(difference_type n) { at -= n; return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at - b.at; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at == b.at; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at <=> b.at; }

  private:
    std::vector<Entry>::const_iterator at;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  using size_type = std::size_t;

  ReaderChunkList() = default;
  ReaderChunkList(std::vector<std::string> texts) { // NOLINT: a plain list converts
    items.reserve(texts.size());
    for (auto& text : texts) push_back(std::move(text));
  }
  ReaderChunkList(std::initializer_list<std::string> texts) : ReaderChunkList(std::vector<std::string>(texts)) {}

  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  std::string_view operator[](std::size_t i) const { return items[i].text(); }
  std::string_view at(std::size_t i) const { return items.at(i).text(); }
  std::string_view front() const { return items.front().text(); }
  std::string_view back() const { return items.back().text(); }
  const_iterator begin() const { return const_iterator(items.begin()); }
  const_iterator end() const { return const_iterator(items.end()); }

  void reserve(std::size_t n) { items.reserve(n); }
  void push_back(std::string text) { pushShared(std::make_shared<const std::string>(std::move(text))); }
  template <class... Args>
  void emplace_back(Args&&... args) {
    pushShared(std::make_shared<const std::string>(std::forward<Args>(args)...));
  }
  // Appends a chunk another list holds, without copying its text.
  void pushShared(SharedChunk chunk) { items.push_back({std::move(chunk), nullptr, 0, 0}); }
  // Appends the part of a mapped text from `offset`, `length` bytes long.
  void pushMapped(Mapping mapping, std::size_t offset, std::size_t length) {
    items.push_back({nullptr, std::move(mapping), static_cast<std::uint32_t>(offset),
                     static_cast<std::uint32_t>(length)});
  }
  // Appends chunk `i` of another list as that list keeps it.
  void pushFrom(const ReaderChunkList& other, std::size_t i) { items.push_back(other.items[i]); }
  // The chunk as a shared text: the one held, or a copy of a mapped one (let go by the caller).
  SharedChunk shared(std::size_t i) const {
    const auto& entry = items[i];
    return entry.held ? entry.held : std::make_shared<const std::string>(entry.text());
  }
  // The bytes of text this list holds in memory (mapped chunks are not counted).
  std::size_t heldBytes() const {
    std::size_t bytes = 0;
    for (const auto& entry : items)
      if (entry.held) bytes += entry.held->size();
    return bytes;
  }

  std::vector<std::string> toVector() const {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const auto& entry : items) out.emplace_back(entry.text());
    return out;
  }
  operator std::vector<std::string>() const { return toVector(); } // NOLINT: for callers that take a plain list

  friend bool operator==(const ReaderChunkList& a, const ReaderChunkList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto& x = a.items[i];
      const auto& y = b.items[i];
      const bool same = x.held ? x.held == y.held : (x.mapped == y.mapped && x.offset == y.offset);
      if (!same && x.text() != y.text()) return false;
    }
    return true;
  }
  friend bool operator==(const ReaderChunkList& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

private:
  std::vector<Entry> items;
};

} // namespace reader
