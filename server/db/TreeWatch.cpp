/*
 * Compares a node with the copy last seen and announces any difference to its streams.
 */
#include "db/TreeWatch.h"

namespace server::db {

bool TreeWatch::Check() {
    auto now = store_.ReadTree(path_);
    if (now == last_)
        return false;
    last_ = std::move(now);
    if (beforeStreams_)
        beforeStreams_();
    hub_.Changed(path_);
    return true;
}

}  // namespace server::db
