/*
 * Tests the command bridge and the event sink. Commands are registered on a Table as sync or async
 * with an argument decoder, then run through a Dispatcher whose reply callback fulfils a promise.
 * The decoding tests check that keys are read in listed order, that the first bad key is named,
 * and that the body never runs on a refusal. The dispatch tests cover exact name matching, the
 * kinds of reply, and serial order for sync commands beside a blocked async one. The event tests
 * check delivery from another thread, and that unsubscribe waits for a call in flight and may be
 * called by a listener from within its own call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "base/events.hpp"
#include "bridge/dispatch.hpp"

namespace {

using namespace quorix;
using bridge::args;
using bridge::no_args;

// Blocks the caller until the reply callback has run, on whatever thread delivers it.
bridge::Result call(const bridge::Table& t, const std::string& name, const json& a) {
  std::promise<bridge::Result> p;
  // No executor: sync commands run at once on this thread, as in the desktop window.
  bridge::Dispatcher d(t, nullptr, ThreadPool::shared());
  d.dispatch(name, a, [&](bridge::Result r) { p.set_value(std::move(r)); });
  return p.get_future().get();
}

// Unwraps a successful reply that holds JSON; callers use it only where they expect success.
ordered_json value(const bridge::Result& r) { return std::get<ordered_json>(*r); }

TEST(ArgumentDecoding, RejectsTheFirstBadKeyInListedOrderWithoutRunningTheBody) {
  bridge::Table t;
  int runs = 0;
  // The handler only counts its runs, so any run on a refused case would show up in the final
  // comparison.
  t.sync("decode_probe_cmd",
         args<std::string, bool, int, double, std::optional<std::string>, std::vector<std::string>>(
             "name", "enabled", "count", "ratio", "note", "list"),
         [&](const std::string&, bool, int, double, const std::optional<std::string>&,
             const std::vector<std::string>&) { ++runs; });

  // good leaves out note, so an absent optional key is accepted; ratio is the integer 1, which is
  // accepted where a double is wanted.
  const json good = {{"name", "n"}, {"enabled", true}, {"count", 3}, {"ratio", 1}, {"list", {"a"}}};
  struct Case {
    json args;
    const char* expected_error;  // nullptr: accepted
  };
  auto with = [&](const char* key, json v) {
    json a = good;
    a[key] = std::move(v);
    return a;
  };
  auto without = [&](const char* key) {
    json a = good;
    a.erase(key);
    return a;
  };
  // Worked cases: 5000000000 is past the int limit of about 2.1 billion, so it is out of range
  // rather than the wrong type. 1.5 is refused as a non-integer. Null is accepted for the optional
  // note but refused for enabled. An array in place of an object reports name, the first listed
  // key, as missing.
  const Case cases[] = {
      {good, nullptr},
      {with("note", nullptr), nullptr},
      {with("note", "x"), nullptr},
      {with("extra", 42), nullptr},
      {with("ratio", 0.5), nullptr},
      {without("name"), "invalid argument `name` for command `decode_probe_cmd`: missing required key"},
      {with("enabled", "true"),
       "invalid argument `enabled` for command `decode_probe_cmd`: expected a boolean, got string \"true\""},
      {with("count", 1.5),
       "invalid argument `count` for command `decode_probe_cmd`: expected an integer, got number 1.5"},
      {with("count", 5000000000LL), "invalid argument `count` for command `decode_probe_cmd`: integer out of range"},
      {with("ratio", "1"),
       "invalid argument `ratio` for command `decode_probe_cmd`: expected a number, got string \"1\""},
      {with("note", 7), "invalid argument `note` for command `decode_probe_cmd`: expected a string, got integer 7"},
      {with("list", json::array({"a", 1})),
       "invalid argument `list` for command `decode_probe_cmd`: element 1: expected a string, got integer 1"},
      {with("enabled", nullptr),
       "invalid argument `enabled` for command `decode_probe_cmd`: expected a boolean, got null"},
      // two bad keys: the first in listed order is named
      {[&] {
         json a = without("count");
         a["name"] = 1;
         return a;
       }(),
       "invalid argument `name` for command `decode_probe_cmd`: expected a string, got integer 1"},
      {json::array(), "invalid argument `name` for command `decode_probe_cmd`: missing required key"},
      // a NUL would cut the text short at the system call behind the handler
      {with("name", std::string("a\0b", 3)),
       "invalid argument `name` for command `decode_probe_cmd`: a string carries a NUL character"},
      {with("note", std::string("\0", 1)),
       "invalid argument `note` for command `decode_probe_cmd`: a string carries a NUL character"},
      {with("list", json::array({"a", std::string("b\0", 2)})),
       "invalid argument `list` for command `decode_probe_cmd`: a string carries a NUL character"},
  };
  // Counts the cases meant to pass; runs must equal it, which shows every refusal stopped before
  // the body.
  int accepted = 0;
  for (const auto& c : cases) {
    auto r = call(t, "decode_probe_cmd", c.args);
    if (c.expected_error) {
      ASSERT_FALSE(r.has_value()) << c.args.dump();
      EXPECT_EQ(r.error(), c.expected_error);
    } else {
      ASSERT_TRUE(r.has_value()) << c.args.dump() << ": " << r.error();
      ++accepted;
    }
  }
  EXPECT_EQ(runs, accepted);
}

// A plain aggregate filled by bridge::record, one key per member.
struct Record {
  std::string id;
  std::optional<std::string> note;
  std::vector<std::string> list;
  json extra;
};

TEST(ArgumentDecoding, RecordsReadEachKeyIntoItsMemberInListedOrder) {
  bridge::Table t;
  std::vector<Record> seen;
  t.sync("record_probe_cmd",
         bridge::record(bridge::key("id", &Record::id), bridge::key("note", &Record::note),
                        bridge::key("list", &Record::list), bridge::key("extra", &Record::extra)),
         [&](const Record& r) { seen.push_back(r); });

  // note is absent, so the optional member stays empty; extra takes any JSON as it is.
  auto ok = call(t, "record_probe_cmd", {{"id", "a"}, {"list", {"x", "y"}}, {"extra", {{"k", 1}}}});
  ASSERT_TRUE(ok.has_value()) << ok.error();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].id, "a");
  EXPECT_FALSE(seen[0].note);
  EXPECT_EQ(seen[0].list, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(seen[0].extra, (json{{"k", 1}}));

  // The third case shows that the NUL check reaches into object keys inside a json member.
  const std::pair<json, const char*> rejected[] = {
      {{{"note", 1}}, "invalid argument `id` for command `record_probe_cmd`: missing required key"},
      {{{"id", "a"}, {"note", 1}},
       "invalid argument `note` for command `record_probe_cmd`: expected a string, got integer 1"},
      {{{"id", "a"}, {"list", json::array()}, {"extra", {{std::string("k\0", 2), 1}}}},
       "invalid argument `extra` for command `record_probe_cmd`: a string carries a NUL character"},
  };
  for (const auto& [a, error] : rejected) {
    auto r = call(t, "record_probe_cmd", a);
    ASSERT_FALSE(r.has_value()) << a.dump();
    EXPECT_EQ(r.error(), error);
  }
  // Still one: none of the rejected calls reached the handler.
  EXPECT_EQ(seen.size(), 1u);
}

TEST(Dispatch, UnknownNamesAreRejectedExactly) {
  bridge::Table t;
  t.sync("get_machine_id", no_args(), [] { return std::string("id"); });
  EXPECT_EQ(value(call(t, "get_machine_id", json::object())), "id");
  // A change of case, a trailing space, a prefix and the empty name all miss, because matching is
  // exact.
  for (const char* name : {"GET_MACHINE_ID", "get_machine_id ", "get_machine", ""}) {
    auto r = call(t, name, json::object());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), bridge::unknown_command_text(name));
  }
}

TEST(Dispatch, RepliesCarryNullValuesErrorsAndRawBytes) {
  bridge::Table t;
  // Each handler shape maps to a reply: void and nullopt become JSON null, an unexpected value
  // becomes the error text, RawBytes passes through as bytes, and a thrown exception's what()
  // becomes the error.
  t.sync("returns_nothing", no_args(), [] {});
  t.sync("returns_failure", no_args(),
         []() -> std::expected<void, std::string> { return std::unexpected("Échec : x"); });
  t.sync("returns_nullopt", no_args(), []() -> std::optional<std::string> { return std::nullopt; });
  t.sync("returns_raw_bytes", no_args(), [] { return bridge::RawBytes{{0, 255, 10}}; });
  t.sync("throws_an_error", no_args(), []() -> bool { throw std::runtime_error("boom"); });

  EXPECT_TRUE(value(call(t, "returns_nothing", {})).is_null());
  EXPECT_EQ(call(t, "returns_failure", {}).error(), "Échec : x");
  EXPECT_TRUE(value(call(t, "returns_nullopt", {})).is_null());
  auto raw = call(t, "returns_raw_bytes", {});
  EXPECT_EQ(std::get<bridge::RawBytes>(*raw).bytes, (std::vector<std::uint8_t>{0, 255, 10}));
  EXPECT_EQ(call(t, "throws_an_error", {}).error(), "boom");
}

TEST(Dispatch, SyncCommandsRunOneAtATimeInArrivalOrderWhileAsyncOnesRunBeside) {
  bridge::Table t;
  std::vector<int> order;
  std::atomic<int> in_sync{0}, overlap{0};
  // The async command waits on this until every sync step has finished, which shows async work
  // runs beside the serial queue.
  std::promise<void> release;
  auto released = release.get_future().share();
  t.sync("sync_step_cmd", args<int>("n"), [&](int n) {
    // fetch_add returns the previous count, so a nonzero value means another sync step was still
    // inside.
    if (in_sync.fetch_add(1) != 0) ++overlap;
    // The short sleep widens the window in which an overlap would be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    order.push_back(n);
    in_sync.fetch_sub(1);
  });
  t.async("async_wait_cmd", no_args(), [released] {
    released.wait();
    return true;
  });

  bridge::SerialExecutor serial;
  // Unlike call(), this dispatcher is given a serial executor for its sync commands.
  bridge::Dispatcher d(t, serial.executor(), ThreadPool::shared());
  std::promise<bridge::Result> async_done;
  // Dispatched before the sync steps and held back until all of them have finished.
  d.dispatch("async_wait_cmd", json::object(), [&](bridge::Result r) { async_done.set_value(std::move(r)); });

  constexpr int n = 40;
  std::vector<std::promise<void>> done(n);
  // Each reply fulfils its own promise; i is captured by value so each callback signals the right
  // one.
  for (int i = 0; i < n; ++i) d.dispatch("sync_step_cmd", {{"n", i}}, [&, i](bridge::Result) { done[i].set_value(); });
  for (auto& p : done) p.get_future().wait();  // the async command is still blocked

  std::vector<int> expected(n);
  for (int i = 0; i < n; ++i) expected[i] = i;
  // 0 to 39 in order: sync commands run in the order they arrived.
  EXPECT_EQ(order, expected);
  EXPECT_EQ(overlap.load(), 0);
  // Released only now, so if the async command had blocked the sync queue, the waits above would
  // never have returned.
  release.set_value();
  EXPECT_EQ(value(async_done.get_future().get()), true);
}

TEST(Events, ReachEveryListenerFromAnyThreadUntilUnsubscribed) {
  events::Sink sink;
  std::mutex m;
  std::vector<std::string> a, b;
  // ida is kept to remove the first listener; the second one stays subscribed for both emits.
  auto ida = sink.subscribe([&](const std::string& n, const ordered_json& p) {
    std::lock_guard l(m);
    a.push_back(n + p.dump());
  });
  sink.subscribe([&](const std::string& n, const ordered_json&) {
    std::lock_guard l(m);
    b.push_back(n);
  });
  // Emitted from another thread and joined, so both vectors are filled before the unsubscribe.
  std::thread([&] { sink.emit("install_event", {{"id", "x"}}); }).join();
  sink.unsubscribe(ida);
  sink.emit("download_progress", {{"id", "x"}});
  // a sees only the first event, with its payload dumped compactly; b sees both names.
  EXPECT_EQ(a, (std::vector<std::string>{"install_event{\"id\":\"x\"}"}));
  EXPECT_EQ(b, (std::vector<std::string>{"install_event", "download_progress"}));
}

// A listener that refers to an object on the caller's stack: once unsubscribe() returns, the
// object may go, so a call in flight on another thread must have ended and no later one start.
TEST(Events, UnsubscribeWaitsForACallInFlightAndAListenerMayLeaveFromItsOwnCall) {
  events::Sink sink;
  std::atomic<bool> inside{false}, called_after{false}, unsubscribed{false};
  std::promise<void> entered;
  auto id = sink.subscribe([&](const std::string&, const ordered_json&) {
    // Set only if the listener is entered after unsubscribe has returned.
    if (unsubscribed) called_after = true;
    inside = true;
    entered.set_value();
    // The 200 ms stay gives the main thread time to call unsubscribe while this call is still
    // running.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    inside = false;
  });
  std::thread emitter([&] { sink.emit("trackers_update", ordered_json::array()); });
  entered.get_future().wait();
  // Called while the emitter thread is inside the listener, so it must block until that call
  // returns.
  sink.unsubscribe(id);
  unsubscribed = true;
  // inside is false here only if unsubscribe waited for the call in flight to finish.
  EXPECT_FALSE(inside);
  // A later emit must not reach the removed listener.
  sink.emit("trackers_update", ordered_json::array());
  emitter.join();
  EXPECT_FALSE(called_after);

  int calls = 0;
  std::uint64_t self = 0;
  // The lambda captures self by reference and reads it only when called, so it sees the id
  // assigned here.
  self = sink.subscribe([&](const std::string&, const ordered_json&) {
    ++calls;
    // Called from within its own listener call, this must return rather than wait for that call to
    // end.
    sink.unsubscribe(self);
  });
  sink.emit("install_event", {});
  sink.emit("install_event", {});
  // One call: the second emit finds no listener left.
  EXPECT_EQ(calls, 1);
}

}  // namespace
