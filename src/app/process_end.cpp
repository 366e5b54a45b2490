/*
 * Stops the process's services within three seconds, flushes every output stream and ends the
 * process at once with the given code.
 */
#include "app/process_end.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "base/log.hpp"
#include "platform/services.hpp"
#include "vr/connection.hpp"

namespace quorix::app {

namespace {

constexpr std::chrono::seconds services_stop{3};

}  // namespace

void end_process(int code) {
  // The tracking runtime is let go only when every service stopped in time; otherwise it stays
  // connected and only a line is logged.
  if (platform::services::stop_all(services_stop))
    vr::shutdown_connection();  // nothing calls into the runtime any more
  else
    log::line("des services ne se sont pas arrêtés à temps ; fin du processus sans les attendre");
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // std::_Exit skips atexit handlers and the flushing of C streams, so the flushes above must come
  // first.
  std::_Exit(code);
}

}  // namespace quorix::app
