/*
 * Keeps a process-wide map from expanded path to the started process and the path as asked,
 * guarded by one mutex. Each public call first drops entries whose process has ended, so every
 * answer covers live processes only.
 */
#include "software/launched_programs.hpp"

#include <map>
#include <mutex>

namespace quorix::software::launched {

namespace {

struct Entry {
  std::string asked;
  platform::process::Started started;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, Entry> by_path;

  // Only running programs stay, so the table never outgrows what runs on the machine.
  void drop_ended() {
    std::erase_if(by_path, [](const auto& e) { return !e.second.started.running(); });
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void remember(const std::string& expanded, const std::string& asked, platform::process::Started started) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  r.drop_ended();
  // Remembering the same expanded path again replaces the earlier entry. launch_software checks
  // running first, so it does this only after the earlier process ended.
  r.by_path.insert_or_assign(expanded, Entry{asked, std::move(started)});
}

bool running(const std::string& expanded) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  r.drop_ended();
  return r.by_path.contains(expanded);
}

std::vector<std::string> running_paths() {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  r.drop_ended();
  std::vector<std::string> out;
  // Output follows the order of the expanded paths. Two spellings that expand alike appear once,
  // as the one stored last.
  for (const auto& [expanded, entry] : r.by_path) out.push_back(entry.asked);
  return out;
}

}  // namespace quorix::software::launched
