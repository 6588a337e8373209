#pragma once

#include <chrono>
#include <map>
#include <string>

namespace killtest {

// One answered HTTP exchange; status 0 when no answer came (refused, reset, timed out).
struct Answer {
    unsigned status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

struct Call {
    std::string method;
    std::string target;
    std::string body;
    std::map<std::string, std::string> headers;
};

// A blocking request on a fresh loopback connection, closed after the answer: a connection
// that a killed server takes with it shows as status 0, never as a half answer.
Answer Send(unsigned short port, const Call& call,
            std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace killtest
