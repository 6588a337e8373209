#pragma once

#include <cstdint>
#include <iterator>

#include "rules/Types.h"

namespace rules {

// A list of squares held inline: copying it never allocates. 32 entries cover every list the
// rules make (a token's longest sequences start at most 24 ways; there are 32 squares in use).
// Appending to a full list is ignored.
class CoordsList {
  public:
    static constexpr int Capacity = 32;

    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Coords;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Coords;
        Iterator(const CoordsList* list, int index) : list_(list), index_(index) {}
        Coords operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        const CoordsList* list_;
        int index_;
    };

    CoordsList() = default;

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    Coords operator[](int index) const { return {x_[index], y_[index]}; }
    void push_back(Coords c) {
        if (size_ >= Capacity)
            return;
        x_[size_] = static_cast<int8_t>(c.X);
        y_[size_] = static_cast<int8_t>(c.Y);
        ++size_;
    }
    void append(const CoordsList& other) {
        for (Coords c : other)
            push_back(c);
    }
    bool contains(Coords c) const {
        for (int i = 0; i < size_; ++i) {
            if (x_[i] == c.X && y_[i] == c.Y)
                return true;
        }
        return false;
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size_}; }

    bool operator==(const CoordsList& other) const {
        if (size_ != other.size_)
            return false;
        for (int i = 0; i < size_; ++i) {
            if (x_[i] != other.x_[i] || y_[i] != other.y_[i])
                return false;
        }
        return true;
    }

  private:
    // Whole words, so that copies are a few vector moves.
    alignas(8) int8_t x_[Capacity];
    int8_t y_[Capacity];
    int8_t size_ = 0;
};

}  // namespace rules
