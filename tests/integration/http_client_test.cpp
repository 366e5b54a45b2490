/*
 * Exercises platform::http::get against the local test HttpServer: redirects, non-HTTP addresses,
 * error statuses, a sink that stops the transfer, stall, time-limit and cancel ends, and bandwidth
 * limiting. fetch runs one request, appends every chunk to a body and times the call, so each test
 * checks the head or Error together with what reached the sink and how long it took. The last test
 * reads the stall time-out default from QUORIX_HTTP_STALL_TIMEOUT_MS.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "http_server.hpp"
#include "platform/http.hpp"
#include "test_env.hpp"

namespace {

namespace platform_http = quorix::platform::http;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Outcome {
  std::expected<platform_http::Head, platform_http::Error> result;
  std::string body;
  std::chrono::milliseconds took;
};

Outcome fetch(const platform_http::Request& request) {
  // The result starts as a request failure with no text only so the aggregate can be built before
  // the call; the assignment from get replaces it.
  Outcome o{std::unexpected(platform_http::Error{platform_http::Failure::request, ""}), "", 0ms};
  const auto start = Clock::now();
  // Returning nullopt from the sink accepts the chunk; returning text ends the transfer with that
  // text, as the sink test shows.
  o.result = platform_http::get(request, [&](std::string_view chunk) -> std::optional<std::string> {
    o.body.append(chunk);
    return std::nullopt;
  });
  o.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return o;
}

// A 302 answer whose extra header line names the target; a relative target such as /b is resolved
// against the server.
quorix::test::Route redirect_to(const std::string& location) {
  return {302, "", true, "Location: " + location + "\r\n"};
}

class HttpClient : public ::testing::Test {
 protected:
  quorix::test::HttpServer server;
};

TEST_F(HttpClient, FollowsRedirectsWithinTheirLimitAndOnlyToHttp) {
  server.route("/a", redirect_to("/b"));
  server.route("/b", redirect_to(server.url("/c")));
  server.route("/c", {200, "arrived"});
  server.route("/ftp", redirect_to("ftp://127.0.0.1/file"));
  server.route("/file", redirect_to("file:///etc/passwd"));

  platform_http::Request followed(server.url("/a"));
  auto ok = fetch(followed);
  ASSERT_TRUE(ok.result) << ok.result.error().message;
  EXPECT_EQ(ok.result->status, 200);
  EXPECT_EQ(ok.result->length, 7u);
  EXPECT_EQ(ok.body, "arrived");

  struct Case {
    std::string url;
    int max_redirects;
  };
  // /a needs two redirects (to /b, then to /c), one more than the limit of 1; /ftp and /file each
  // lead out of HTTP. All three fail as unanswered request errors with nothing delivered.
  const Case refused[] = {{server.url("/a"), 1}, {server.url("/ftp"), 10}, {server.url("/file"), 10}};
  for (const auto& c : refused) {
    platform_http::Request request(c.url);
    request.max_redirects = c.max_redirects;
    auto o = fetch(request);
    ASSERT_FALSE(o.result) << c.url;
    EXPECT_EQ(o.result.error().failure, platform_http::Failure::request) << c.url << ": " << o.result.error().message;
    EXPECT_FALSE(o.result.error().answered) << c.url;
    EXPECT_EQ(o.body, "") << c.url;
  }
}

TEST_F(HttpClient, RefusesAddressesOtherThanHttpBeforeConnecting) {
  // An address with no scheme is refused like the other schemes, with unsupported_address followed
  // by the address as given.
  for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "/relative"}) {
    auto o = fetch(platform_http::Request(url));
    ASSERT_FALSE(o.result) << url;
    EXPECT_EQ(o.result.error().message, platform_http::unsupported_address + url);
    EXPECT_EQ(o.body, "");
  }
}

TEST_F(HttpClient, AnAnswerOutside2xxEndsBeforeItsBody) {
  server.route("/gone", {410, "the body of an error page"});
  auto o = fetch(platform_http::Request(server.url("/gone")));
  ASSERT_FALSE(o.result);
  EXPECT_EQ(o.result.error().failure, platform_http::Failure::status);
  EXPECT_TRUE(o.result.error().answered);
  EXPECT_EQ(o.result.error().message, "Erreur HTTP 410 Gone pour " + server.url("/gone"));
  // A 410 counts as answered, since the head arrived, yet the error page body never reaches the
  // sink.
  EXPECT_EQ(o.body, "");
}

TEST_F(HttpClient, ASinkThatRefusesEndsTheTransferWithItsText) {
  // 4 << 20 makes a 4 MiB body, many chunks long; chunks staying at 2 shows the sink is not called
  // again after it refused.
  server.route("/big", {200, "", true, "", 4 << 20});
  std::size_t chunks = 0;
  auto r = platform_http::get(platform_http::Request(server.url("/big")),
                              [&](std::string_view) -> std::optional<std::string> {
                                return ++chunks == 2 ? std::optional<std::string>("disque plein") : std::nullopt;
                              });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().failure, platform_http::Failure::sink);
  EXPECT_EQ(r.error().message, "disque plein");
  EXPECT_EQ(chunks, 2u);
}

// A server that goes quiet, before its head or in the middle of its body, is given up
// after the stall time-out; a cancel flag or a time limit end the wait sooner.
TEST_F(HttpClient, AQuietServerIsGivenUpAfterTheStallTimeOutOrSooner) {
  // /quiet sends nothing and so never answers; /half answers and stops after 300'000 bytes of its
  // 1 MiB body, hence a non-empty body shorter than 300'000 in the answered cases.
  server.route("/quiet", {200, "", true, "", 1 << 20, 0});
  server.route("/half", {200, "", true, "", 1 << 20, 300'000});
  std::atomic<bool> cancel{false};
  struct Case {
    std::string path;
    std::chrono::milliseconds stall;
    std::optional<std::chrono::milliseconds> time_limit;
    bool cancel;
    platform_http::Failure failure;
    bool answered;
    std::string message;
  };
  // Whole seconds print as "1 s" while 1500 ms keeps its unit; the 1000 ms time limit and the
  // cancel each end the wait long before the 60 s stall.
  const Case cases[] = {
      {"/quiet",
       1000ms,
       {},
       false,
       platform_http::Failure::stalled,
       false,
       "Aucune donnée reçue pendant 1 s : transfert abandonné pour " + server.url("/quiet")},
      {"/half",
       1500ms,
       {},
       false,
       platform_http::Failure::stalled,
       true,
       "Aucune donnée reçue pendant 1500 ms : transfert abandonné pour " + server.url("/half")},
      {"/half", 60'000ms, 1000ms, false, platform_http::Failure::over_time, true,
       "Temps imparti écoulé après 1 s : transfert abandonné pour " + server.url("/half")},
      {"/half",
       60'000ms,
       {},
       true,
       platform_http::Failure::cancelled,
       true,
       "Transfert annulé pour " + server.url("/half")},
  };
  for (const auto& c : cases) {
    platform_http::Request request(server.url(c.path));
    request.stall_timeout = c.stall;
    request.time_limit = c.time_limit;
    request.cancel = &cancel;
    cancel = false;
    // The jthread is joined when it leaves scope at the end of the iteration, so the canceller has
    // finished before the next case clears the shared flag.
    std::jthread canceller;
    if (c.cancel)
      canceller = std::jthread([&] {
        std::this_thread::sleep_for(500ms);
        cancel = true;
      });
    auto o = fetch(request);
    ASSERT_FALSE(o.result) << c.message;
    EXPECT_EQ(o.result.error().failure, c.failure) << c.message;
    EXPECT_EQ(o.result.error().answered, c.answered) << c.message;
    EXPECT_EQ(o.result.error().message, c.message);
    // The expected wait is the time limit if one is set, else 500 ms for the cancel case, else the
    // stall time-out; 2500 ms of slack allows for a loaded machine.
    const auto waited = c.time_limit ? *c.time_limit : c.cancel ? 500ms : c.stall;
    EXPECT_GE(o.took, waited) << c.message;
    EXPECT_LT(o.took, waited + 2500ms) << c.message;
    if (c.answered) {
      EXPECT_GT(o.body.size(), 0u) << c.message;
      EXPECT_LT(o.body.size(), 300'000u) << c.message;
    } else {
      EXPECT_EQ(o.body, "") << c.message;
    }
  }
}

TEST_F(HttpClient, ABandwidthLimitHoldsOverTheWholeBody) {
  // A burst at the start (one buffer of the client) is allowed for: the body is 12 such buffers.
  constexpr std::size_t size = 192 * 1024;
  constexpr std::uint64_t limit = 128 * 1024;
  server.route("/big", {200, "", true, "", size});
  const auto free = fetch(platform_http::Request(server.url("/big")));
  ASSERT_TRUE(free.result.has_value());
  ASSERT_EQ(free.body.size(), size);

  platform_http::Request limited(server.url("/big"));
  limited.max_bytes_per_second = limit;
  const auto held = fetch(limited);
  ASSERT_TRUE(held.result.has_value());
  EXPECT_EQ(held.body, free.body);
  // A slow machine only makes the transfer longer: the bound below cannot fail for load.
  const auto fastest = std::chrono::milliseconds((size - 16 * 1024) * 1000 / limit);
  // One client buffer is 192 KiB / 12 = 16 KiB; without it the remaining 176 KiB at 128 KiB a
  // second take at least 176 × 1024 × 1000 / 131072 = 1375 ms.
  EXPECT_GE(held.took, fastest) << "the limit allows " << limit << " bytes a second";
}

// default_stall_timeout reads the variable on each call, and Request takes it as its default;
// empty, zero, negative, suffixed or non-numeric text falls back to 60'000 ms.
TEST(HttpClientSettings, TheStallTimeOutIsASetting) {
  quorix::test::ScopedEnv env;
  env.unset("QUORIX_HTTP_STALL_TIMEOUT_MS");
  EXPECT_EQ(platform_http::default_stall_timeout(), 60'000ms);
  env.set("QUORIX_HTTP_STALL_TIMEOUT_MS", "750");
  EXPECT_EQ(platform_http::default_stall_timeout(), 750ms);
  EXPECT_EQ(platform_http::Request("http://x/").stall_timeout, 750ms);
  for (const char* bad : {"", "0", "-5", "12s", "abc"}) {
    env.set("QUORIX_HTTP_STALL_TIMEOUT_MS", bad);
    EXPECT_EQ(platform_http::default_stall_timeout(), 60'000ms) << bad;
  }
}

}  // namespace
