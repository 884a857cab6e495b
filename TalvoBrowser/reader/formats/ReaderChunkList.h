#pragma once
// The chunks of a document. Each chunk is an immutable shared text, so the
// snapshots of one progressive load share the chunks they have in common: a
// new snapshot copies pointers, never the book's text.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace reader {

class ReaderChunkList {
public:
  using SharedChunk = std::shared_ptr<const std::string>;

  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    const_iterator() = default;
    explicit const_iterator(std::vector<SharedChunk>::const_iterator at) : at(at) {}
    reference operator*() const { return **at; }
    pointer operator->() const { return at->get(); }
    reference operator[](difference_type n) const { return *at[n]; }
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
    std::vector<SharedChunk>::const_iterator at;
  };
  using iterator = const_iterator;
  using value_type = std::string;
  using size_type = std::size_t;

  ReaderChunkList() = default;
  ReaderChunkList(std::vector<std::string> texts) { // NOLINT: a plain list converts
    items.reserve(texts.size());
    for (auto& text : texts) items.push_back(std::make_shared<const std::string>(std::move(text)));
  }
  ReaderChunkList(std::initializer_list<std::string> texts) : ReaderChunkList(std::vector<std::string>(texts)) {}

  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  const std::string& operator[](std::size_t i) const { return *items[i]; }
  const std::string& at(std::size_t i) const { return *items.at(i); }
  const std::string& front() const { return *items.front(); }
  const std::string& back() const { return *items.back(); }
  const_iterator begin() const { return const_iterator(items.begin()); }
  const_iterator end() const { return const_iterator(items.end()); }

  void reserve(std::size_t n) { items.reserve(n); }
  void push_back(std::string text) { items.push_back(std::make_shared<const std::string>(std::move(text))); }
  template <class... Args>
  void emplace_back(Args&&... args) {
    items.push_back(std::make_shared<const std::string>(std::forward<Args>(args)...));
  }
  // Appends a chunk another list holds, without copying its text.
  void pushShared(SharedChunk chunk) { items.push_back(std::move(chunk)); }
  const SharedChunk& shared(std::size_t i) const { return items[i]; }

  std::vector<std::string> toVector() const { return {begin(), end()}; }
  operator std::vector<std::string>() const { return toVector(); } // NOLINT: for callers that take a plain list

  friend bool operator==(const ReaderChunkList& a, const ReaderChunkList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a.items[i] != b.items[i] && *a.items[i] != *b.items[i]) return false;
    return true;
  }
  friend bool operator==(const ReaderChunkList& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

private:
  std::vector<SharedChunk> items;
};

} // namespace reader
