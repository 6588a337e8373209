/*
 * Find walks the list that Mount filled and returns a borrowed handler, or null when nothing
 * matches; it takes no lock, so mount everything before threads search.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "http/Message.h"

namespace server::http {

// Longest-prefix routing of paths to the mounted APIs.
class Router {
  public:
    void Mount(std::string prefix, Handler* handler) {
        routes_.emplace_back(std::move(prefix), handler);
    }
    Handler* Find(const std::string& path) const {
        Handler* best = nullptr;
        size_t bestLength = 0;
        for (auto& [prefix, handler] : routes_) {
            // "/a/" takes "/a/b", while "/a" takes only "/a" itself.
            bool match =
                prefix.back() == '/' ? path.compare(0, prefix.size(), prefix) == 0 : path == prefix;
            // A prefix mounted twice goes to the later handler.
            if (match && prefix.size() >= bestLength) {
                best = handler;
                bestLength = prefix.size();
            }
        }
        return best;
    }

  private:
    std::vector<std::pair<std::string, Handler*>> routes_;
};

}  // namespace server::http
