// A table of the program's cells made when it is first used, not as the
// program loads.
//
// The song and ABC event tables are thousands of entries of a few hundred
// bytes each, every one set to its defaults; made as globals they cost each
// start tens of milliseconds (megabytes of fresh pages written before main),
// though only a lesson that loads a song reads them. Indexed, passed as a
// pointer or walked, such a table reads like the array it stands for.
// Used by the window's thread only, as the cells are.
#pragma once
#include <cstddef>
#include <memory>

template <class T, std::size_t N>
class TableOnUse {
 public:
  T& operator[](std::ptrdiff_t i) { return Items()[i]; }
  const T& operator[](std::ptrdiff_t i) const { return Items()[i]; }
  operator T*() { return Items(); }
  operator const T*() const { return Items(); }
  T* begin() { return Items(); }
  T* end() { return Items() + N; }
  const T* begin() const { return Items(); }
  const T* end() const { return Items() + N; }
  static constexpr std::size_t size() { return N; }

  // Back to how the program loaded it: the next use makes every entry afresh.
  void Reset() { items_.reset(); }

 private:
  T* Items() const {
    if (!items_) items_ = std::make_unique<T[]>(N);
    return items_.get();
  }
  mutable std::unique_ptr<T[]> items_;
};
