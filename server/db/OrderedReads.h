#pragma once

#include <optional>
#include <string>

#include "db/Query.h"

namespace server::db {

// Ordered reads a subsystem answers from its own index instead of sorting the whole node.
class OrderedReads {
  public:
    virtual ~OrderedReads() = default;
    // The answer's JSON text, or none to let the general query run.
    virtual std::optional<std::string> Read(const std::string& path, const Query& query) = 0;
};

}  // namespace server::db
