#pragma once

#include <memory>
#include <stdexcept>

namespace engine {

// The liveness marker of a scene object or component: handles watch it, the owner drops it
// when it is destroyed.
using Lifetime = std::shared_ptr<const char>;
inline Lifetime MakeLifetime() {
    return std::make_shared<const char>('\0');
}

// A handle to a scene object or a component that knows when it is gone: Get() gives null once
// the target was destroyed (for instance with its scene), so nothing dangles.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(T* target, const Lifetime& lifetime) : target_(target), alive_(lifetime) {}
    template <typename U>
    Ref(const Ref<U>& other) : target_(other.target_), alive_(other.alive_) {}

    T* Get() const { return alive_.expired() ? nullptr : target_; }
    T& operator*() const { return *Checked(); }
    T* operator->() const { return Checked(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

  private:
    template <typename U>
    friend class Ref;
    T* Checked() const {
        T* t = Get();
        if (!t)
            throw std::logic_error("Access to a destroyed scene object");
        return t;
    }

    T* target_ = nullptr;
    std::weak_ptr<const char> alive_;
};

}  // namespace engine
