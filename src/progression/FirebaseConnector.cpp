/*
 * Keeps one process-wide connector; Init stores the database before raising OnInit, so subscribers
 * already find it there.
 */
#include "progression/FirebaseConnector.h"

namespace progression {

FirebaseConnector& FirebaseConnector::Instance() {
    static FirebaseConnector instance;
    return instance;
}

void FirebaseConnector::Init(std::unique_ptr<FirebaseDatabase> database) {
    database_ = std::move(database);
    if (database_)
        OnInit.Raise();
}

}  // namespace progression
