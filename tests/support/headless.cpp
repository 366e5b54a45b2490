/*
 * Starts quorix-headless from the build folder with "--port 0" placed before the caller's
 * arguments, so the host picks a free port itself. The constructor then blocks on the first output
 * line and takes port, token and url from the JSON after the ready prefix. origin() and auth()
 * build on that port and token.
 */
#include "headless.hpp"

#include <stdexcept>

#include "base/json.hpp"
#include "test_env.hpp"

namespace quorix::test {

namespace {

std::vector<std::string> on_a_free_port(std::vector<std::string> args) {
  args.insert(args.begin(), {"--port", "0"});
  return args;
}

}  // namespace

HeadlessHost::HeadlessHost(const std::vector<std::string>& args)
    : process((binary_dir() / "quorix-headless").string(), on_a_free_port(args)) {
  const std::string prefix = "QUORIX_HEADLESS_READY ";
  const auto line = process.read_line();
  // Any other first line aborts construction, and the whole line goes into the message.
  if (!line.starts_with(prefix)) throw std::runtime_error("quorix-headless did not start: " + line);
  const auto ready = json::parse(line.substr(prefix.size()));
  port = ready.at("port").get<unsigned short>();
  token = ready.at("token").get<std::string>();
  url = ready.at("url").get<std::string>();
}

std::string HeadlessHost::origin() const { return "http://127.0.0.1:" + std::to_string(port); }

std::string HeadlessHost::auth() const { return "X-Quorix-Token: " + token + "\r\nOrigin: " + origin() + "\r\n"; }

}  // namespace quorix::test
