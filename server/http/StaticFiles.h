#pragma once

#include <filesystem>
#include <string>

#include "http/Message.h"

namespace server::http {

// Serves files below one folder; any path that could leave it is refused.
class StaticFiles : public Handler {
  public:
    StaticFiles(std::filesystem::path root, std::string prefix)
        : root_(std::move(root)), prefix_(std::move(prefix)) {}
    Response Handle(const Request& request) override;
    bool Blocking(const Request&) const override { return true; }

  private:
    std::filesystem::path root_;
    std::string prefix_;
};

}  // namespace server::http
