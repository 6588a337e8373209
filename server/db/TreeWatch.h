#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "db/ChangeHub.h"
#include "store/Store.h"

namespace server::db {

// Notices changes another process made to one node (the operator's tools write the file the
// server has open) and passes them to the open streams of that node.
class TreeWatch {
  public:
    // beforeStreams runs first when the node changed, for state the server keeps in memory.
    TreeWatch(store::Store& store, ChangeHub& hub, std::string path,
              std::function<void()> beforeStreams = {})
        : store_(store),
          hub_(hub),
          path_(std::move(path)),
          beforeStreams_(std::move(beforeStreams)),
          last_(store.ReadTree(path_)) {}

    // One look; true when the node changed since the last.
    bool Check();

  private:
    store::Store& store_;
    ChangeHub& hub_;
    std::string path_;
    std::function<void()> beforeStreams_;
    nlohmann::json last_;
};

}  // namespace server::db
