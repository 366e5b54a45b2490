/*
 * Tracks live connections in one mutex-guarded list, oldest first, so the oldest anonymous entry
 * is the first match of a front-to-back search. enter evicts before adding, authenticate promotes
 * an entry once, and leave removes it while keeping the authenticated count in step.
 */
#include "shell/headless/admission.hpp"

#include <sys/socket.h>

#include <algorithm>

namespace quorix::headless {

Admission::Id Admission::enter(const std::string& peer, int socket) {
  std::lock_guard lock(mutex_);
  // Per-peer bound first, then the overall one: with 16 anonymous connections from one peer, the
  // seventeenth pushes out that peer's oldest, so the total does not grow.
  if (anonymous_from(&peer) >= max_anonymous_connections_per_peer) push_out_oldest_anonymous(&peer);
  if (anonymous_from(nullptr) >= max_anonymous_connections) push_out_oldest_anonymous(nullptr);
  entries_.push_back({next_id_, peer, socket, false});
  return next_id_++;
}

std::size_t Admission::anonymous_from(const std::string* peer) const {
  return static_cast<std::size_t>(
      std::ranges::count_if(entries_, [peer](const Entry& e) { return e.anonymous_from(peer); }));
}

void Admission::push_out_oldest_anonymous(const std::string* peer) {
  auto oldest = std::ranges::find_if(entries_, [peer](const Entry& e) { return e.anonymous_from(peer); });
  if (oldest == entries_.end()) return;
  ::shutdown(oldest->socket, SHUT_RDWR);
  entries_.erase(oldest);
}

bool Admission::authenticate(Id id) {
  std::lock_guard lock(mutex_);
  auto entry = std::ranges::find(entries_, id, &Entry::id);
  if (entry == entries_.end()) return false;
  // Repeated calls are harmless: the count rises only once.
  if (entry->authenticated) return true;
  if (authenticated_ >= max_authenticated_connections) return false;
  entry->authenticated = true;
  ++authenticated_;
  return true;
}

void Admission::leave(Id id) {
  std::lock_guard lock(mutex_);
  auto entry = std::ranges::find(entries_, id, &Entry::id);
  if (entry == entries_.end()) return;
  if (entry->authenticated) --authenticated_;
  entries_.erase(entry);
}

}  // namespace quorix::headless
