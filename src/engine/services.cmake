# Platform services of the engine: HTTP, reachability and downloads, background tasks, device
# information, lifecycle events and opening links.
find_package(CURL REQUIRED)
target_sources(engine PRIVATE
  net/HttpClient.cpp
)
target_link_libraries(engine PUBLIC CURL::libcurl)
