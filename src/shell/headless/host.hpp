#pragma once
// The loopback host: serves the command bridge and, optionally, the built UI to a
// browser on this machine. Every request must carry the per-run token and, when it
// has an Origin, come from the host's own origin.
#include <filesystem>
#include <optional>
#include <string>

#include "bridge/dispatch.hpp"
#include "shell/headless/http.hpp"

namespace quorix::headless {

struct HostOptions {
  unsigned short port = 0;
  std::optional<std::filesystem::path> static_root;
};

class Host {
 public:
  Host(const HostOptions& options, const bridge::Table& table);
  unsigned short port() const { return server_.port(); }
  const std::string& token() const { return token_; }
  void run() { server_.run(); }

 private:
  std::optional<Response> handle(const Request& req, Connection& conn);
  std::optional<Response> deny(const Request& req) const;
  Response invoke(const std::string& name, const Request& req);
  void stream_events(Connection& conn);
  Response serve_static(const Request& req) const;

  HostOptions options_;
  const bridge::Table& table_;
  std::string token_;
  bridge::SerialExecutor sync_;
  bridge::Dispatcher dispatcher_;
  Server server_;
};

}  // namespace quorix::headless
