#pragma once

#include <memory>

#include "engine/Event.h"
#include "progression/FirebaseDatabase.h"

namespace progression {

// Holds the database once the platform reports it ready. Operations of the progression services
// check IsInited first.
class FirebaseConnector {
  public:
    static FirebaseConnector& Instance();

    // Takes the database, sets IsInited and raises OnInit.
    void Init(std::unique_ptr<FirebaseDatabase> database);
    bool IsInited() const { return database_ != nullptr; }
    // Only while IsInited.
    FirebaseDatabase& Database() const { return *database_; }

    engine::Event<> OnInit;

  private:
    std::unique_ptr<FirebaseDatabase> database_;
};

}  // namespace progression
