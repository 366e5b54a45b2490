/*
 * Runs the built quorixctl and the headless loopback host as child processes and talks to the host
 * over HTTP on 127.0.0.1. The Hosts fixture covers the command line: listing commands, printing a
 * result on stdout, and printing an error on stderr with exit code 1. The HeadlessHost fixture
 * starts the host over a static UI folder. Its tests cover the token, Origin and Host checks,
 * static files served behind a cookie, and the server-sent event stream, including progress events
 * from a fast download served by the test HttpServer.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "base/json.hpp"
#include "child.hpp"
#include "headless.hpp"
#include "http_server.hpp"
#include "platform/process.hpp"
#include "shell/headless/messages.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::http;

class Hosts : public quorix::test::SandboxTest {
 protected:
  // Builds the path of a program built next to the tests.
  std::string bin(const char* name) { return (quorix::test::binary_dir() / name).string(); }

  // If quorixctl cannot be started, the test fails and an empty Output is returned, so the checks
  // that follow fail instead of throwing.
  quorix::platform::process::Output ctl(const std::vector<std::string>& args) {
    auto out = quorix::platform::process::run(bin("quorixctl"), args);
    EXPECT_TRUE(out.has_value());
    return out.value_or(quorix::platform::process::Output{});
  }
};

TEST_F(Hosts, QuorixctlListsRegisteredCommandsIncludingTheApplicationShell) {
  auto out = ctl({"commands"});
  ASSERT_EQ(out.exit_code, 0);
  std::set<std::string> names;
  std::istringstream in(out.out);
  // Reads one command name per line of output.
  for (std::string line; std::getline(in, line);) names.insert(line);
  // The output may hold more commands, so each of these is only checked for inclusion.
  const std::set<std::string> shell = {"get_machine_id",
                                       "get_hostname",
                                       "read_machine_token",
                                       "write_machine_token",
                                       "delete_machine_token",
                                       "read_cached_session",
                                       "write_cached_session",
                                       "delete_cached_session",
                                       "read_game_info",
                                       "write_game_info",
                                       "list_installed_games",
                                       "get_kiosk_on_startup",
                                       "set_kiosk_on_startup",
                                       "apply_kiosk_mode",
                                       "set_always_on_top",
                                       "get_windows_startup",
                                       "set_windows_startup",
                                       "get_steamvr_on_startup",
                                       "set_steamvr_on_startup",
                                       "steamvr_hidden_on_startup",
                                       "set_steamvr_hidden_on_startup",
                                       "get_dnp_hot_folder_on_startup",
                                       "set_dnp_hot_folder_on_startup",
                                       "get_mouse_control_on_startup",
                                       "set_mouse_control_on_startup",
                                       "check_folder_exists",
                                       "remove_directory"};
  for (const auto& n : shell) EXPECT_TRUE(names.contains(n)) << n;
}

TEST_F(Hosts, QuorixctlPrintsResultsAndErrors) {
  auto ok = ctl({"invoke", "set_kiosk_on_startup", R"({"enabled":true})"});
  EXPECT_EQ(ok.exit_code, 0);
  // Results are printed as JSON plus a newline: null for the setter, then true from the getter.
  EXPECT_EQ(ok.out, "null\n");
  EXPECT_EQ(ctl({"invoke", "get_kiosk_on_startup"}).out, "true\n");

  auto bad = ctl({"invoke", "remove_directory", R"({"path":"%APPDATA%/none"})"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "");
  // %APPDATA% is expanded to appdata() before use, and the OS error text follows the path.
  EXPECT_EQ(bad.err, "Impossible de supprimer " + (appdata() / "none").string() + " : No such file or directory\n");

  auto unknown = ctl({"invoke", "get_machine"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
}

// Shares its name with quorix::test::HeadlessHost, so the class body names the helper with its
// full qualification.
class HeadlessHost : public Hosts {
 protected:
  void SetUp() override {
    Hosts::SetUp();
    write(root / "ui" / "index.html", "<!doctype html><title>Quorix</title>");
    write(root / "ui" / "assets" / "app.js", "console.log(1)");
    // Lies outside the ui folder, as the target of the path-escape checks.
    write(root / "secret.txt", "outside");
    host = std::make_unique<quorix::test::HeadlessHost>(std::vector<std::string>{"--static", (root / "ui").string()});
    port = host->port;
    token = host->token;
    origin = host->origin();
    // The launch URL carries the token as a query parameter.
    ASSERT_EQ(host->url, "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token);
  }

  // The caller supplies the headers, so refusals can be tested with or without auth().
  quorix::test::HttpReply post(const std::string& name, const std::string& body, const std::string& headers) {
    return http(port, "POST", "/api/invoke/" + name, headers + "Content-Type: application/json\r\n", body);
  }
  std::string auth() const { return host->auth(); }

  std::unique_ptr<quorix::test::HeadlessHost> host;
  unsigned short port = 0;
  std::string token, origin;
};

TEST_F(HeadlessHost, InvokesCommandsWithTheToken) {
  auto r = post("set_mouse_control_on_startup", R"({"enabled":true})", auth());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "null");
  EXPECT_EQ(read(data_folder() / "mouse_control_on_startup.txt"), "1");

  // An integer is refused for a boolean argument with 422, and the message names the argument, the
  // command and the value received.
  auto bad = post("set_mouse_control_on_startup", R"({"enabled":1})", auth());
  EXPECT_EQ(bad.status, 422);
  EXPECT_EQ(json::parse(bad.body)["error"],
            "invalid argument `enabled` for command `set_mouse_control_on_startup`: expected a boolean, got integer 1");

  auto unknown = post("no_such_command_x", "{}", auth());
  EXPECT_EQ(unknown.status, 404);

  // /api/commands answers a JSON array of command names.
  auto commands = json::parse(http(port, "GET", "/api/commands", auth()).body);
  EXPECT_NE(std::find(commands.begin(), commands.end(), "set_mouse_control_on_startup"), commands.end());
}

// The loopback host has no window: the window commands say so rather than answer a made-up one.
TEST_F(HeadlessHost, WindowCommandsSayThereIsNoMainWindow) {
  const std::pair<const char*, const char*> calls[] = {
      {"get_window_state", "{}"},
      {"cover_monitor", R"({"x":0,"y":0,"w":800,"h":600})"},
      {"restore_window_state",
       R"({"x":0,"y":0,"width":800,"height":600,"maximized":false,"fullscreen":false,"alwaysOnTop":false})"},
  };
  for (const auto& [name, body] : calls) {
    auto r = post(name, body, auth());
    EXPECT_EQ(r.status, 422) << name;
    EXPECT_EQ(json::parse(r.body)["error"], "fenêtre principale introuvable") << name;
  }
}

TEST_F(HeadlessHost, RefusesMissingTokenForeignOriginAndForeignHost) {
  const std::string body = R"({"enabled":true})";
  struct Case {
    std::string headers;
    int status;
  };
  // A missing token and a wrong 64-digit token give 401. With the right token, a foreign origin,
  // another port on the same address and the "null" origin give 403.
  const Case cases[] = {
      {"Origin: " + origin + "\r\n", 401},
      {"X-Quorix-Token: " + std::string(64, '0') + "\r\nOrigin: " + origin + "\r\n", 401},
      {"X-Quorix-Token: " + token + "\r\nOrigin: http://evil.example\r\n", 403},
      {"X-Quorix-Token: " + token + "\r\nOrigin: http://127.0.0.1:1\r\n", 403},
      {"X-Quorix-Token: " + token + "\r\nOrigin: null\r\n", 403},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(post("set_kiosk_on_startup", body, c.headers).status, c.status) << c.headers;
  }
  // None of the refused requests ran the command.
  EXPECT_FALSE(fs::exists(data_folder() / "kiosk_on_startup.txt"));

  // A rebound DNS name pointing at us is refused by the Host check.
  int s = quorix::test::connect_loopback(port);
  // The token is right but the Host header names another site, so the reply is 421.
  std::string req = "GET /api/commands?token=" + token + " HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n";
  ::send(s, req.data(), req.size(), MSG_NOSIGNAL);
  // 63 bytes are enough for the status line, and zero-filling keeps buf terminated.
  char buf[64] = {};
  ::recv(s, buf, sizeof buf - 1, 0);
  ::close(s);
  EXPECT_TRUE(std::string(buf).starts_with("HTTP/1.1 421")) << buf;
}

TEST_F(HeadlessHost, ServesTheUiBehindTheTokenCookie) {
  EXPECT_EQ(http(port, "GET", "/").status, 401);
  // A browser opening the bare address reads how to open the launcher; programs still get JSON.
  for (const char* target : {"/", "/library", "/assets/app.js?token=wrong"}) {
    auto bare = http(port, "GET", target);
    EXPECT_EQ(bare.status, 401) << target;
    EXPECT_NE(bare.headers.find("content-type: text/html; charset=utf-8"), std::string::npos) << target;
    EXPECT_NE(bare.headers.find("content-security-policy: default-src 'none'"), std::string::npos) << target;
    EXPECT_EQ(bare.body, quorix::headless::messages::missing_token_page) << target;
    EXPECT_EQ(bare.body.find(token), std::string::npos) << target;
  }
  // API paths answer the same refusal as JSON.
  auto api = http(port, "GET", "/api/commands");
  EXPECT_EQ(api.status, 401);
  EXPECT_EQ(json::parse(api.body)["error"], "missing or wrong token");
  // A right token in the query sets an HttpOnly, SameSite=Strict cookie for the whole site, and
  // the cookie alone then opens the UI.
  auto page = http(port, "GET", "/?token=" + token);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.headers.find("set-cookie: quorix_token=" + token + "; path=/; httponly; samesite=strict"),
            std::string::npos);

  const std::string cookie = "Cookie: quorix_token=" + token + "\r\n";
  auto js = http(port, "GET", "/assets/app.js", cookie);
  EXPECT_EQ(js.status, 200);
  EXPECT_NE(js.headers.find("content-type: text/javascript"), std::string::npos);
  // /library/game-1 is answered with index.html, while /missing.js gives 404.
  EXPECT_EQ(http(port, "GET", "/library/game-1", cookie).body, "<!doctype html><title>Quorix</title>");
  EXPECT_EQ(http(port, "GET", "/missing.js", cookie).status, 404);
  // A symlink inside ui pointing at secret.txt outside it.
  fs::create_symlink(root / "secret.txt", root / "ui" / "escape.txt");
  // Plain, nested, percent-encoded and double-encoded dot-dot paths, an encoded backslash and the
  // symlink all give 404.
  for (const char* escape : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt", "/escape.txt",
                             "/..%5csecret.txt", "/%252e%252e/secret.txt"}) {
    EXPECT_EQ(http(port, "GET", escape, cookie).status, 404) << escape;
  }
}

TEST_F(HeadlessHost, StreamsEventsAsServerSentEvents) {
  int s = quorix::test::connect_loopback(port);
  std::string req = "GET /api/events?token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nOrigin: " + origin + "\r\n\r\n";
  ::send(s, req.data(), req.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[4096];
  // Reads until the text appears and returns false if the connection closes or fails. got keeps
  // everything read, so later searches also see earlier data.
  auto read_until = [&](const std::string& text) {
    while (got.find(text) == std::string::npos) {
      ssize_t n = ::recv(s, buf, sizeof buf, 0);
      if (n <= 0) return false;
      got.append(buf, static_cast<size_t>(n));
    }
    return true;
  };
  // The stream opens with "retry: 1000" and a blank line.
  ASSERT_TRUE(read_until("retry: 1000\n\n"));
  EXPECT_NE(got.find("Content-Type: text/event-stream"), std::string::npos) << got;

  // An install that fails at once sends its events from a worker thread.
  auto r =
      post("download_and_extract_zip",
           R"({"id":"g","url":"http://127.0.0.1:1/g.zip","filename":"g.zip","extractPath":"x","postInstallArgs":[]})",
           auth());
  // The command answers 422 while its events still reach the stream.
  EXPECT_EQ(r.status, 422);
  ASSERT_TRUE(read_until(R"("status":"error")"));
  ::close(s);
  // The downloading event, with a null message, is on the stream along with the error.
  EXPECT_NE(got.find(R"(data: {"event":"install_event","payload":{"id":"g","status":"downloading","message":null}})"),
            std::string::npos)
      << got;
}

TEST_F(HeadlessHost, AFastDownloadReachesTheEventStreamAsFreshProgressNotAFlood) {
  constexpr std::size_t size = 32u << 20;
  quorix::test::HttpServer server;
  // A body of "PK" followed by size - 2 filler bytes, exactly 32 MiB in all.
  server.route("/big.zip", {.body = "PK", .filler = size - 2});

  int s = quorix::test::connect_loopback(port);
  std::string req = "GET /api/events?token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nOrigin: " + origin + "\r\n\r\n";
  ::send(s, req.data(), req.size(), MSG_NOSIGNAL);
  std::string got;
  std::vector<char> buf(1 << 16);
  auto read_until = [&](const std::string& text) {
    while (got.find(text) == std::string::npos) {
      ssize_t n = ::recv(s, buf.data(), buf.size(), 0);
      if (n <= 0) return false;
      got.append(buf.data(), static_cast<size_t>(n));
    }
    return true;
  };
  ASSERT_TRUE(read_until("retry: 1000\n\n"));

  const std::string args = R"({"id":"big","url":")" + server.url("/big.zip") +
                           R"(","filename":"big.zip","extractPath":")" + (root / "out").string() +
                           R"(","postInstallArgs":[]})";
  (void)post("download_and_extract_zip", args, auth());
  // Either status ends the wait; only the progress events read before it are examined.
  ASSERT_TRUE(read_until(R"("status":"installing")") || read_until(R"("status":"error")")) << got.substr(0, 2000);
  ::close(s);

  std::vector<json> progress;
  // Parses each "data: " line up to its newline. Parsing with exceptions off yields a discarded
  // value for a line that is not JSON, and is_object filters it out.
  for (std::size_t at = got.find("data: "); at != std::string::npos; at = got.find("data: ", at + 1)) {
    auto message = json::parse(got.substr(at + 6, got.find('\n', at) - at - 6), nullptr, false);
    if (message.is_object() && message["event"] == "download_progress") progress.push_back(message["payload"]);
  }
  ASSERT_FALSE(progress.empty());
  // The body arrives in chunks of at most 16 KiB: at least 2,048 reports were made.
  EXPECT_LT(progress.size(), 512u) << "superseded reports reached the client";
  EXPECT_EQ(progress.back()["downloaded"], size) << "the last report is always delivered";
  EXPECT_EQ(progress.back()["percent"], 100);
  // Reports strictly increase, so none is repeated or goes backwards.
  for (std::size_t i = 1; i < progress.size(); ++i)
    EXPECT_LT(progress[i - 1]["downloaded"].get<std::uint64_t>(), progress[i]["downloaded"].get<std::uint64_t>());
}

}  // namespace
