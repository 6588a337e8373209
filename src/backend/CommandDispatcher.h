#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace backend {

// A queue kept in one list: added at the end, taken from the front, sortable in place.
template <typename T>
class CommandDispatcher {
  public:
    void Add(T item) { queue_.push_back(std::move(item)); }
    const T& Get() const { return queue_.front(); }
    T Consume() {
        T first = std::move(queue_.front());
        queue_.erase(queue_.begin());
        return first;
    }
    bool Contains(const T& item) const {
        return std::find(queue_.begin(), queue_.end(), item) != queue_.end();
    }
    // Removes the first element equal to `item`; false when there is none.
    bool Remove(const T& item) {
        auto it = std::find(queue_.begin(), queue_.end(), item);
        if (it == queue_.end())
            return false;
        queue_.erase(it);
        return true;
    }
    // Stable: equal elements keep the order they were added in.
    template <typename Less>
    void Sort(Less less) {
        std::stable_sort(queue_.begin(), queue_.end(), less);
    }
    std::size_t Count() const { return queue_.size(); }
    bool Empty() const { return queue_.empty(); }
    auto begin() const { return queue_.begin(); }
    auto end() const { return queue_.end(); }

  private:
    std::vector<T> queue_;
};

}  // namespace backend
