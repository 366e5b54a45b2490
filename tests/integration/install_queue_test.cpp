/*
 * Exercises the shared install queue, which grants one turn at a time: wait_turn blocks until the
 * caller's turn comes and then hands back a Turn, or an error, and destroying that Turn lets the
 * next waiter in. The fixture serves one zip from a local HTTP server and records emitted events,
 * so tests can check the order of install_event steps and every install_queue snapshot. The first
 * test drives the queue directly and through the get, cancel and move-to-front commands. The
 * second holds a turn while real download_and_extract_zip calls line up behind it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "event_log.hpp"
#include "http_server.hpp"
#include "invoke.hpp"
#include "platform/process.hpp"
#include "software/install_queue.hpp"
#include "test_env.hpp"
#include "zips.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::software::InstallQueue;
using quorix::test::invoke;
using quorix::test::invoke_ok;
using Ids = std::vector<std::string>;

class Queue : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // TMPDIR points inside the sandbox root, and the folder is created here so it exists before
    // any test starts and anything written to the temp folder stays under the root.
    env.set("TMPDIR", (root / "tmp").string());
    fs::create_directories(root / "tmp");
    // Every install in these tests downloads this one archive, which holds a single game.txt, so
    // out/<id>/game.txt proves that an install finished.
    server.route("/game.zip", {200, quorix::test::make_zip(root, {{"game.txt", "the game"}})});
  }

  // Arguments for download_and_extract_zip: each id gets its own file name and extract folder, and
  // no post-install command runs.
  json args(const std::string& id) {
    return {{"id", id},
            {"url", server.url("/game.zip")},
            {"filename", id + ".zip"},
            {"extractPath", (root / "out" / id).string()},
            {"postInstallCmd", nullptr},
            {"postInstallArgs", json::array()}};
  }

  // Waits until the queue holds exactly these waiting installs.
  static void await_waiting(const Ids& ids) {
    // Waiting threads join the queue asynchronously, so this polls every 5 ms for up to 10 seconds
    // before giving up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (InstallQueue::shared().state().waiting != ids && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The whole list is compared in order, so the right ids in the wrong order still fail, and on
    // timeout the message shows the last state seen.
    ASSERT_EQ(InstallQueue::shared().state().waiting, ids);
  }

  quorix::test::HttpServer server;
  quorix::test::EventLog events;
};

TEST_F(Queue, InstallsTakeTurnsAndTheOperatorCanReorderOrCancelTheWaitingOnes) {
  // Holds the first turn in an optional so the test decides when it ends, by calling reset; until
  // then every later wait_turn blocks.
  std::optional<InstallQueue::Turn> first(*InstallQueue::shared().wait_turn("first"));
  std::vector<std::string> started;
  std::mutex started_mutex;
  // Each waiter runs on its own thread and returns an empty string once granted a turn, or the
  // queue's error; started records the grant order under a mutex because threads may append
  // concurrently.
  auto wait_for = [&](const std::string& id) {
    return std::async(std::launch::async, [&, id]() -> std::string {
      auto turn = InstallQueue::shared().wait_turn(id);
      if (!turn) return turn.error();
      std::lock_guard lock(started_mutex);
      started.push_back(id);
      return "";
    });
  };
  // Each waiter starts only after the previous one shows up in the queue, which fixes the order as
  // b, c, d.
  auto b = wait_for("b");
  await_waiting({"b"});
  auto c = wait_for("c");
  await_waiting({"b", "c"});
  auto d = wait_for("d");
  await_waiting({"b", "c", "d"});

  // The held turn is listed under running, apart from the waiting ones.
  EXPECT_EQ(invoke_ok("get_install_queue").dump(), R"({"running":["first"],"waiting":["b","c","d"]})");
  EXPECT_TRUE(invoke_ok("cancel_queued_install", {{"id", "c"}}).is_null());
  // Cancelling wakes c's thread with the removal error instead of a turn.
  EXPECT_EQ(c.get(), "Installation retirée de la file d'attente");
  EXPECT_TRUE(invoke_ok("move_install_to_front", {{"id", "d"}}).is_null());
  // Moving d to the front leaves b behind it, with c already gone.
  await_waiting({"d", "b"});
  // Cancel only applies to waiting installs: the running one, one already cancelled and an unknown
  // id all get the same not-waiting error.
  for (const std::string id : {"first", "c", "nobody"}) {
    const auto r = invoke("cancel_queued_install", {{"id", id}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Aucune installation en attente pour " + id);
  }
  // Asking again for an id that already holds a turn fails at once instead of queueing a second
  // time.
  const auto twice = InstallQueue::shared().wait_turn("first");
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), "Installation déjà en cours ou en attente pour first");

  first.reset();  // each turn ends as soon as it is taken, so the rest follow in order
  EXPECT_EQ(d.get(), "");
  EXPECT_EQ(b.get(), "");
  // d was served before b, as the reorder asked.
  EXPECT_EQ(started, (Ids{"d", "b"}));
  // Once every turn is released, the last queue snapshot is empty on both sides.
  EXPECT_EQ(events.named("install_queue").back(),
            (quorix::ordered_json{{"running", json::array()}, {"waiting", json::array()}}));
}

TEST_F(Queue, ThreeInstallsDownloadOneAfterAnotherAndAWaitingOneCanBeCancelled) {
  // Holding this turn makes all four downloads queue up, so cancelling and ordering can be checked
  // before any of them runs.
  std::optional<InstallQueue::Turn> blocker(*InstallQueue::shared().wait_turn("blocker"));
  std::vector<std::future<quorix::bridge::Result>> runs;
  for (const std::string id : {"one", "two", "three", "dropped"}) {
    // Each download runs on its own thread, because invoke blocks until that install has its turn
    // and finishes.
    runs.push_back(std::async(std::launch::async, [this, id] { return invoke("download_and_extract_zip", args(id)); }));
    // Expects the prefix of the list up to the current id, e.g. after "two" starts the waiting
    // list must be {"one", "two"}, so each download joins behind the previous one.
    await_waiting([&] {
      Ids ids;
      for (const std::string w : {"one", "two", "three", "dropped"}) {
        ids.push_back(w);
        if (w == id) break;
      }
      return ids;
    }());
  }
  // The last one is cancelled while still waiting; the blocker is released only afterwards, so it
  // can never start.
  EXPECT_TRUE(invoke_ok("cancel_queued_install", {{"id", "dropped"}}).is_null());
  blocker.reset();

  // The three remaining installs all succeed.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(runs[i].get().has_value());
  const auto dropped = runs[3].get();
  ASSERT_FALSE(dropped.has_value());
  EXPECT_EQ(dropped.error(), "Installation retirée de la file d'attente");
  // The cancelled install never got to extract anything.
  EXPECT_FALSE(fs::exists(root / "out" / "dropped"));

  // One at a time: each starts only after the one before has finished. The dropped install
  // says so from its own thread, which may wake after the first download has begun.
  std::vector<std::string> order;
  Ids dropped_steps;
  // Keeps each distinct "status id" step once, in the order first seen, so repeated events for the
  // same step do not count twice.
  for (const auto& e : events.named("install_event")) {
    const std::string status = e["status"].get<std::string>();
    const std::string id = e["id"].get<std::string>();
    if (id == "dropped") {
      dropped_steps.push_back(status);
      continue;
    }
    const std::string step = status + " " + id;
    if (std::ranges::find(order, step) == order.end()) order.push_back(step);
  }
  EXPECT_EQ(dropped_steps, (Ids{"cancelled"}));
  EXPECT_EQ(order, (Ids{"downloading one", "installing one", "done one", "downloading two", "installing two",
                        "done two", "downloading three", "installing three", "done three"}));
  // No queue snapshot ever shows more than one install running at once.
  for (const auto& s : events.named("install_queue")) EXPECT_LE(s["running"].size(), 1u) << s.dump();
  for (const std::string id : {"one", "two", "three"}) EXPECT_TRUE(fs::exists(root / "out" / id / "game.txt"));
}

}  // namespace
