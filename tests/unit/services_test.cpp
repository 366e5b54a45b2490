/*
 * Tests the platform Service wrapper, a named loop run on its own thread with a stop_token. start
 * launches it at most once until reset. stop requests a stop and waits up to a limit, and reset
 * does the same and then allows a new start. stop_all stops every running service, and pause
 * sleeps for a period unless a stop is requested. A stop that times out leaves the loop running,
 * and start and reset are refused until the loop ends.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/services.hpp"

namespace {

using namespace std::chrono_literals;
using quorix::platform::services::pause;
using quorix::platform::services::Service;
using Clock = std::chrono::steady_clock;

// A service shaped like the real ones: one pass, then a long pause, until stopped.
struct CountingService {
  std::atomic<int> passes{0};
  std::atomic<int> loops_ended{0};
  // Each pass increments passes, then pause waits 30 s. pause returns false once a stop is
  // requested, which ends the loop and counts in loops_ended. So one pass followed by a stop
  // leaves passes at 1 and loops_ended at 1.
  Service service{"counting", [this](std::stop_token stop) {
                    do ++passes;
                    while (pause(stop, 30s));
                    ++loops_ended;
                  }};
};

// Polls every 5 ms for up to 5 s, so a test waits on the thread without a fixed sleep and fails
// instead of hanging.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + 5s;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(Services, RacingStartsRunTheLoopOnce) {
  CountingService s;
  std::atomic<int> started{0};
  std::vector<std::thread> callers;
  // Eight threads race to start the same service, and exactly one call may return true.
  for (int i = 0; i < 8; ++i) callers.emplace_back([&] { started += s.service.start() ? 1 : 0; });
  for (auto& c : callers) c.join();
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(s.service.start());
  ASSERT_TRUE(eventually([&] { return s.passes == 1; }));
  EXPECT_TRUE(s.service.running());
  // Waits far less than the 30 s pause, so a second pass here could only come from a second loop.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(s.passes, 1);
}

TEST(Services, StopEndsThePauseAtOnceAndTheServiceStaysStopped) {
  CountingService s;
  ASSERT_TRUE(s.service.start());
  ASSERT_TRUE(eventually([&] { return s.passes == 1; }));

  const auto asked = Clock::now();
  // stop has to cut the 30 s pause short rather than wait it out.
  EXPECT_TRUE(s.service.stop(10s));
  EXPECT_LT(Clock::now() - asked, 2s);  // the loop's period is 30 s
  EXPECT_EQ(s.loops_ended, 1);
  EXPECT_FALSE(s.service.running());

  // start after stop returns false and runs no pass; only reset allows a new start.
  EXPECT_FALSE(s.service.start());
  EXPECT_EQ(s.passes, 1);
}

TEST(Services, ResetAllowsAFreshStart) {
  CountingService s;
  ASSERT_TRUE(s.service.start());
  ASSERT_TRUE(eventually([&] { return s.passes == 1; }));
  EXPECT_TRUE(s.service.reset(10s));
  EXPECT_EQ(s.loops_ended, 1);

  ASSERT_TRUE(s.service.start());
  EXPECT_TRUE(eventually([&] { return s.passes == 2; }));
  EXPECT_TRUE(s.service.running());
}

TEST(Services, StopIsBoundedWhenTheLoopOverruns) {
  std::atomic<bool> release{false};
  // The loop ignores its stop_token, so any stop can only time out.
  Service stubborn("stubborn", [&](std::stop_token) {
    while (!release) std::this_thread::sleep_for(1ms);
  });
  ASSERT_TRUE(stubborn.start());

  const auto asked = Clock::now();
  // stop gives up after its 50 ms limit and returns false, with the loop still running.
  EXPECT_FALSE(stubborn.stop(50ms));
  EXPECT_LT(Clock::now() - asked, 2s);
  EXPECT_TRUE(stubborn.running());
  EXPECT_FALSE(stubborn.reset(10ms));
  EXPECT_FALSE(stubborn.start());

  // Once released, the loop ends, and reset can then wait for it and succeed.
  release = true;
  EXPECT_TRUE(stubborn.reset(10s));
  EXPECT_FALSE(stubborn.running());
}

TEST(Services, StopAllEndsEveryRunningServiceWithinItsLimit) {
  CountingService first, second, never_started;
  ASSERT_TRUE(first.service.start());
  ASSERT_TRUE(second.service.start());
  ASSERT_TRUE(eventually([&] { return first.passes == 1 && second.passes == 1; }));
  // stop_all returns true here because both running loops end within the limit. The service that
  // was never started ran no pass.
  EXPECT_TRUE(quorix::platform::services::stop_all(10s));
  EXPECT_EQ(first.loops_ended, 1);
  EXPECT_EQ(second.loops_ended, 1);
  EXPECT_EQ(never_started.passes, 0);

  std::atomic<bool> release{false};
  Service stubborn("stubborn", [&](std::stop_token) {
    while (!release) std::this_thread::sleep_for(1ms);
  });
  ASSERT_TRUE(stubborn.start());
  const auto asked = Clock::now();
  // The stubborn loop keeps stop_all from finishing, so it returns false after about its 100 ms
  // limit instead of blocking.
  EXPECT_FALSE(quorix::platform::services::stop_all(100ms));
  EXPECT_LT(Clock::now() - asked, 2s);
  release = true;
  EXPECT_TRUE(stubborn.stop(10s));
}

TEST(Services, DestroyingAServiceEndsItsLoop) {
  std::atomic<int> ended{0};
  {
    // The service is destroyed at the closing brace while it is paused. ended is already 1
    // afterwards, so destruction stops the loop and waits for it.
    Service s("scoped", [&](std::stop_token stop) {
      while (pause(stop, 30s)) {
      }
      ++ended;
    });
    ASSERT_TRUE(s.start());
  }
  EXPECT_EQ(ended, 1);
}

TEST(Services, TheThreadCarriesTheServiceName) {
  struct Case {
    std::string name;
    std::string seen;
  };
  // Linux thread names hold 15 characters plus a terminating zero, so a longer name is cut to its
  // first 15.
  const Case cases[] = {{"window-hider", "window-hider"}, {"steamvr-window-hider", "steamvr-window-"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen;
    Service s(c.name, [&](std::stop_token) {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      seen = name;
    });
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.stop(10s));
    EXPECT_EQ(seen, c.seen);
  }
}

TEST(Services, PauseWaitsItsPeriodUnlessStopped) {
  std::stop_source source;
  const auto begun = Clock::now();
  // pause returns true after the full period and returns false at once when a stop was already
  // requested.
  EXPECT_TRUE(pause(source.get_token(), 30ms));
  EXPECT_GE(Clock::now() - begun, 30ms);

  source.request_stop();
  const auto stopped = Clock::now();
  EXPECT_FALSE(pause(source.get_token(), 30s));
  EXPECT_LT(Clock::now() - stopped, 1s);
}

}  // namespace
