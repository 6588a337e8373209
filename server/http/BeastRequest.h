#pragma once

// The step from Beast's parsed message to the APIs' request, shared by the connection and the
// parser fuzz target.
#include <boost/beast/http.hpp>

#include "http/Message.h"

namespace server::http {

// False when the target cannot be decoded.
bool ToRequest(boost::beast::http::request<boost::beast::http::string_body>&& raw,
               const std::string& remote, Request& out);

}  // namespace server::http
