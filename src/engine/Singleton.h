#pragma once

namespace engine {

// A plain object that exists once: created on first use, the same object afterwards.
template <typename T>
class CSingleton {
  public:
    static T& Instance() {
        static T instance;
        return instance;
    }

  protected:
    CSingleton() = default;
    ~CSingleton() = default;
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;
};

}  // namespace engine
