# Platform services of the engine: HTTP, reachability and downloads, background tasks, device
# information, lifecycle events and opening links.
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
target_sources(engine PRIVATE
  net/HttpClient.cpp
  net/Net.cpp
  net/WebEncoding.cpp
  platform/Device.cpp
  platform/Lifecycle.cpp
  platform/PlatformServices.cpp
)
target_link_libraries(engine PUBLIC CURL::libcurl PRIVATE OpenSSL::Crypto)
