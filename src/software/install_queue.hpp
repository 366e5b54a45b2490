#pragma once
// Installs take turns on the venue's line: as many run at once as the settings allow (one
// by default), the others wait in arrival order. The operator may take a waiting
// install out of the queue or move it to the front. Every change is sent as the
// install_queue event.
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace quorix::software {

inline constexpr const char* queue_cancelled = "Installation retirée de la file d'attente";
inline constexpr const char* queue_duplicate = "Installation déjà en cours ou en attente pour ";  // + id
inline constexpr const char* queue_not_waiting = "Aucune installation en attente pour ";          // + id

// waiting[0] starts next; an install's place in the queue is its index + 1.
struct InstallQueueState {
  static constexpr const char* event = "install_queue";
  std::vector<std::string> running;
  std::vector<std::string> waiting;
};
ordered_json to_json(const InstallQueueState& s);

class InstallQueue {
 public:
  static InstallQueue& shared();

  // Held while the install runs; the next one starts when it goes.
  class Turn {
   public:
    Turn(InstallQueue& queue, std::string id) : queue_(&queue), id_(std::move(id)) {}
    Turn(Turn&& other) noexcept : queue_(other.queue_), id_(std::move(other.id_)) { other.queue_ = nullptr; }
    Turn(const Turn&) = delete;
    ~Turn();

   private:
    InstallQueue* queue_;
    std::string id_;
  };

  // Blocks until the install may run: queue_cancelled when the operator took it out
  // of the queue meanwhile, queue_duplicate + id when the id is already queued or running.
  std::expected<Turn, std::string> wait_turn(const std::string& id);
  std::expected<void, std::string> cancel(const std::string& id);
  std::expected<void, std::string> move_to_front(const std::string& id);
  InstallQueueState state();

 private:
  struct Waiting {
    std::string id;
    bool cancelled = false;
  };
  void finish(const std::string& id);
  InstallQueueState snapshot_locked() const;
  void publish_locked() const;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> running_;
  std::vector<std::shared_ptr<Waiting>> waiting_;
};

}  // namespace quorix::software
