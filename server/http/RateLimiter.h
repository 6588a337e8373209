#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server::http {

// Token buckets keyed by a session or an address. A rate of 0 lets everything through.
class RateLimiter {
  public:
    RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}

    bool Allow(const std::string& key) { return Use(key, true); }
    // Whether Allow would let the key through now, without using a token.
    bool Available(const std::string& key) { return Use(key, false); }

  private:
    bool Use(const std::string& key, bool take) {
        if (rate_ <= 0)
            return true;
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        if (buckets_.size() > kMaxKeys)
            Prune(now);
        auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
        auto& b = it->second;
        if (!fresh) {
            double elapsed = std::chrono::duration<double>(now - b.last).count();
            b.tokens = std::min(burst_, b.tokens + elapsed * rate_);
            b.last = now;
        }
        if (b.tokens < 1)
            return false;
        if (take)
            b.tokens -= 1;
        return true;
    }

    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    static constexpr size_t kMaxKeys = 100000;

    // Full buckets hold no information; dropping them bounds the memory.
    void Prune(std::chrono::steady_clock::time_point now) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            double elapsed = std::chrono::duration<double>(now - it->second.last).count();
            if (it->second.tokens + elapsed * rate_ >= burst_)
                it = buckets_.erase(it);
            else
                ++it;
        }
    }

    double rate_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server::http
