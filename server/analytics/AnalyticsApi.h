#pragma once

#include <cstddef>
#include <string>

#include "http/Authenticator.h"
#include "http/Message.h"
#include "store/Store.h"

namespace server::analytics {

struct AnalyticsLimits {
    std::size_t eventsPerBatch = 100;
    std::size_t eventsPerPlayerAndDay = 5000;
};

// "POST /Event/WriteEvents": a logged-in player's batch of analytics events, stored under the
// caller's session and the day of receipt. The body holds a "BatchId" and the "Events"; a batch
// sent again under the same id is answered as stored and kept once.
class AnalyticsApi : public http::Handler {
  public:
    static constexpr const char* kPath = "/Event/WriteEvents";

    AnalyticsApi(store::Store& store, http::Authenticator& auth, AnalyticsLimits limits)
        : store_(store), auth_(auth), limits_(limits) {}

    http::Response Handle(const http::Request& request) override;
    bool Blocking(const http::Request&) const override { return true; }

  private:
    store::AnalyticsBatch ReadBatch(const http::Request& request,
                                    const store::Session& caller) const;

    store::Store& store_;
    http::Authenticator& auth_;
    AnalyticsLimits limits_;
};

// The day ("YYYY-MM-DD", UTC) of a time in seconds since the epoch.
std::string DayOf(store::UnixTime time);

}  // namespace server::analytics
