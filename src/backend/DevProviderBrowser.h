#pragma once

#include <string>

#include "backend/OidcClient.h"

namespace backend {

// The browser step for the server's development identity provider, for headless runs and
// tests: loads its login page and picks `identity` there, which sends the redirect back to the
// game; with an empty identity the player "closes the page" (the redirect says access_denied).
// Blocks the calling thread for the few local requests that takes.
OidcClient::BrowserStep DevProviderBrowser(std::string identity);

}  // namespace backend
