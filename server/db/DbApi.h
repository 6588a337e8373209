#pragma once

#include "db/ChangeHub.h"
#include "db/Functions.h"
#include "db/OrderedReads.h"
#include "http/Authenticator.h"
#include "http/Message.h"
#include "store/Store.h"

namespace server::db {

// "/db/<path>.json" reads, change streams and the player's own writes, and
// "/functions/<Name>" calls; all bound to the caller's title login.
class DbApi : public http::Handler {
  public:
    DbApi(store::Store& store, http::Authenticator& auth, ChangeHub& hub, Functions& functions)
        : store_(store), auth_(auth), hub_(hub), functions_(functions) {}

    // Ordered reads the reader can answer go to it (before Start, or with no calls running).
    void ServeOrderedReads(OrderedReads* reads) { reads_ = reads; }

    http::Response Handle(const http::Request& request) override;
    bool Blocking(const http::Request& request) const override;

  private:
    http::Response HandlePath(const http::Request& request, const store::Session& caller);
    http::Response HandleFunction(const http::Request& request, const store::Session& caller);

    store::Store& store_;
    http::Authenticator& auth_;
    ChangeHub& hub_;
    Functions& functions_;
    OrderedReads* reads_ = nullptr;
};

}  // namespace server::db
