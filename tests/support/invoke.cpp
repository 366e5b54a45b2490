/*
 * Runs registered commands in-process through a bridge::Dispatcher built over the app's command
 * table. The runner calls each task inline and work goes to the shared pool. The call then blocks
 * on a promise until the reply callback fires.
 */
#include "invoke.hpp"

#include <gtest/gtest.h>

#include <future>

#include "app/command_table.hpp"
#include "bridge/dispatch.hpp"
#include "vr/live_settings.hpp"

namespace quorix::test {

void wire_once() {
  // A function-local static installs the opener once per process, even when several threads call
  // this.
  static const bool wired = [] {
    vr::install_live_settings_opener();
    return true;
  }();
  (void)wired;
}

bridge::Result invoke(const std::string& name, const json& args) {
  wire_once();
  std::promise<bridge::Result> p;
  bridge::Dispatcher d(
      app::command_table(), [](std::function<void()> f) { f(); }, ThreadPool::shared());
  d.dispatch(name, args, [&](bridge::Result r) { p.set_value(std::move(r)); });
  return p.get_future().get();
}

ordered_json invoke_ok(const std::string& name, const json& args) {
  auto r = invoke(name, args);
  if (!r) {
    ADD_FAILURE() << name << " failed: " << r.error();
    // Records a non-fatal failure, so the test continues, and yields JSON null.
    return nullptr;
  }
  return std::get<ordered_json>(*r);
}

}  // namespace quorix::test
