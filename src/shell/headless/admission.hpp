#pragma once
// Which connections the loopback host keeps. A connection is anonymous until one of its
// requests shows the token. Anonymous connections are bounded per peer and in all; a new
// one pushes out the oldest anonymous one instead of being turned away, so idle or slow
// clients can never fill the host and keep out a client that has the token.
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

namespace quorix::headless {

constexpr std::size_t max_anonymous_connections_per_peer = 16;
constexpr std::size_t max_anonymous_connections = 64;
constexpr std::size_t max_authenticated_connections = 64;

class Admission {
 public:
  using Id = std::uint64_t;

  // Registers an accepted connection by its peer address and socket. An anonymous
  // connection pushed out has its socket shut down, which ends its reads and writes.
  Id enter(const std::string& peer, int socket);
  // Counts the connection as authenticated; false when it was pushed out meanwhile or
  // when the authenticated connections are at their bound.
  bool authenticate(Id id);
  // Forgets the connection; called before its socket closes, so that a push-out never
  // shuts down a socket number that the system has given to another connection.
  void leave(Id id);

 private:
  struct Entry {
    Id id;
    std::string peer;
    int socket;
    bool authenticated;
    // Anonymous, and from that peer unless it is null.
    bool anonymous_from(const std::string* from) const { return !authenticated && (!from || peer == *from); }
  };
  std::size_t anonymous_from(const std::string* peer) const;
  void push_out_oldest_anonymous(const std::string* peer);

  std::mutex mutex_;
  std::list<Entry> entries_;  // oldest first
  Id next_id_ = 1;
  std::size_t authenticated_ = 0;
};

}  // namespace quorix::headless
