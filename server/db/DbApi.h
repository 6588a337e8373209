#pragma once

#include "db/ChangeHub.h"
#include "db/Functions.h"
#include "db/OrderedReads.h"
#include "http/Authenticator.h"
#include "http/Message.h"
#include "http/Quota.h"
#include "http/RequestReplay.h"
#include "store/Store.h"

namespace server::db {

// "/db/<path>.json" reads, change streams and the player's own writes, and
// "/functions/<Name>" calls; all bound to the caller's title login.
struct StreamLimits {
    std::size_t perSession = 16;  // one game opens a handful
    std::size_t perAddress = 64;
};

class DbApi : public http::Handler {
  public:
    DbApi(store::Store& store, http::Authenticator& auth, ChangeHub& hub, Functions& functions,
          StreamLimits limits = {})
        : store_(store),
          auth_(auth),
          hub_(hub),
          functions_(functions),
          sessionStreams_(limits.perSession),
          addressStreams_(limits.perAddress) {}

    // Ordered reads the reader can answer go to it (before Start, or with no calls running).
    void ServeOrderedReads(OrderedReads* reads) { reads_ = reads; }
    // Writes and function calls under a client request id are applied once (before Start).
    void KeepReplies(http::RequestReplay* replays) { replays_ = replays; }

    http::Response Handle(const http::Request& request) override;
    bool Blocking(const http::Request& request) const override;
    bool Later(const http::Request& request) const override;
    void ServeLater(const http::Request& request, http::Reply reply) override;

  private:
    http::Response Dispatch(const http::Request& request, const store::Session& caller);
    http::Response HandlePath(const http::Request& request, const store::Session& caller);
    http::Response OpenStream(const http::Request& request, const store::Session& caller,
                              const std::string& path);
    http::Response HandleFunction(const http::Request& request, const store::Session& caller);
    std::optional<http::Response> CheckCall(const http::Request& request,
                                            const store::Session& caller,
                                            nlohmann::json& data) const;
    static http::Response FunctionAnswer(const std::string& path, nlohmann::json result,
                                         std::exception_ptr error);

    store::Store& store_;
    http::Authenticator& auth_;
    ChangeHub& hub_;
    Functions& functions_;
    OrderedReads* reads_ = nullptr;
    http::RequestReplay* replays_ = nullptr;
    http::Quota sessionStreams_;
    http::Quota addressStreams_;
};

}  // namespace server::db
