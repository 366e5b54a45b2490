#include "platform/termination.hpp"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace quorix::platform::termination {

namespace {

sigset_t requests() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
  return set;
}

}  // namespace

void hold_requests() {
  // Blocked in this thread and inherited by every thread it starts: the signals stay pending
  // until sigwait takes them.
  const sigset_t set = requests();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void wait_for_request() {
  const sigset_t set = requests();
  int received = 0;
  while (::sigwait(&set, &received) != 0) {
  }
}

}  // namespace quorix::platform::termination
