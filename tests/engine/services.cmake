add_executable(engine_services_tests
  BackgroundTaskTest.cpp
  DeviceTest.cpp
  DispatcherThreadsTest.cpp
  HttpClientTest.cpp
  NetTest.cpp
  PlatformServicesTest.cpp
)
target_link_libraries(engine_services_tests PRIVATE engine GTest::gtest_main)
gtest_discover_tests(engine_services_tests PROPERTIES TIMEOUT 30)
