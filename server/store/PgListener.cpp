/*
 * Formats the notifications by which processes sharing a database tell each other of changes, and
 * hears those of others on a background thread. A payload is words parted by single spaces
 * (sender, kind letter, arguments), which Deliver reads back in the same order, so no field may
 * contain a space. The thread keeps one listening connection, opens a new one after a StoreError
 * and passes what arrives to the store's hooks or to the callbacks given through Set.
 */
#include "store/PgListener.h"

#include <poll.h>

#include <chrono>
#include <sstream>

#include "engine/Log.h"
#include "store/Pg.h"

namespace server::store::pg {

std::string TreePayload(const std::string& sender, const std::string& path) {
    return sender + " T " + path;
}

std::string RelationPayload(const std::string& sender, const std::array<std::string, 2>& pair) {
    return sender + " F " + pair[0] + " " + pair[1];
}

std::string NamePayload(const std::string& sender, const std::string& player) {
    return sender + " N " + player;
}

std::string LoginPayload(const std::string& sender, const std::string& login) {
    return sender + " L " + login;
}

// An empty exceptLogin leaves a trailing space, which Deliver reads back as an empty second word.
std::string SessionsPayload(const std::string& sender, const std::string& player,
                            const std::string& exceptLogin) {
    return sender + " P " + player + " " + exceptLogin;
}

// The thread may call Deliver at once, so it has to be the last member initialized, after the
// hooks, mutex and flag it uses.
Listener::Listener(std::string url, std::string self, StoreHooks hooks)
    : url_(std::move(url)),
      self_(std::move(self)),
      hooks_(std::move(hooks)),
      thread_([this] { Run(); }) {}

Listener::~Listener() {
    stopping_ = true;
    thread_.join();
}

void Listener::Set(OutsideChanges changes) {
    std::lock_guard lock(mutex_);
    changes_ = std::move(changes);
}

void Listener::Run() {
    bool lost = false;
    while (!stopping_) {
        try {
            Listen();
        } catch (const StoreError& e) {
            // Reported on each failed try, before the wait.
            hooks_.listening(false);
            if (!lost)
                engine::Log::Warning(std::string("[Store] Change listener lost the database: ") +
                                     e.what());
            lost = true;
            // About a second between tries, slept in tenths so that stopping is noticed early.
            for (int i = 0; i < 10 && !stopping_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

void Listener::Listen() {
    Connection c(url_);
    c.Exec(std::string("LISTEN ") + kChannel);
    // Only once LISTEN has succeeded, as notifications sent before it never reach this connection.
    hooks_.listening(true);
    PGconn* conn = c.Handle();
    while (!stopping_) {
        pollfd fd{PQsocket(conn), POLLIN, 0};
        // A short wait, so that stopping never waits long.
        if (poll(&fd, 1, 200) < 0)
            continue;
        if (!PQconsumeInput(conn))
            throw StoreError(PQerrorMessage(conn));
        // One read can bring several notifications.
        while (PGnotify* n = PQnotifies(conn)) {
            std::string payload = n->extra;
            PQfreemem(n);
            Deliver(payload);
        }
    }
}

void Listener::Deliver(const std::string& payload) {
    std::istringstream in(payload);
    std::string sender, kind;
    in >> sender >> kind;
    if (sender == self_)
        return;
    // These use hooks_, fixed at construction, so they need no lock.
    if (kind == "L" || kind == "P") {
        std::string first, second;
        in >> first >> second;
        if (kind == "L")
            hooks_.loginEnded(first);
        else
            hooks_.sessionsEnded(first, second);
        return;
    }
    std::lock_guard lock(mutex_);
    try {
        if (kind == "T" && changes_.tree) {
            std::string path;
            in >> path;
            changes_.tree(path);
        } else if (kind == "F" && changes_.relation) {
            std::array<std::string, 2> pair;
            in >> pair[0] >> pair[1];
            changes_.relation(pair);
        } else if (kind == "N" && changes_.displayName) {
            std::string player;
            in >> player;
            changes_.displayName(player);
        }
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("[Store] A change of another server was not passed on: ") +
                             e.what());
    }
}

}  // namespace server::store::pg
