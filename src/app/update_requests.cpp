/*
 * Registers updater.check and updater.install on a request table, and both hold one shared
 * UpdateFlow. A check runs on the shared pool, stores its result under the mutex, and answers with
 * the offer's version, notes and date, or null when there is none. Install copies that stored
 * offer and runs the download on the pool, reporting progress through the responder's callback, so
 * it proceeds only after a check that found an offer.
 */
#include "app/update_requests.hpp"

#include <memory>
#include <mutex>
#include <optional>

#include "base/thread_pool.hpp"
#include "updater/updater.hpp"

namespace quorix::app {

namespace {

constexpr const char* nothing_offered = "aucune mise à jour proposée";

// The last offer of updater.check, which updater.install installs.
struct UpdateFlow {
  updater::Config config = updater::config_from_settings();
  std::mutex mutex;
  std::optional<updater::Offer> offer;
};

}  // namespace

void add_update_requests(shell::RequestTable& t) {
  auto flow = std::make_shared<UpdateFlow>();
  // Once per start, before any install can run, whether or not updates are on now.
  ThreadPool::shared().post([config = flow->config] { updater::remove_update_leftovers(config); });
  // Without a public key, or with an endpoint that does not start with http, neither command is
  // registered; the leftover clean-up above has already been posted.
  if (flow->config.public_key.empty() || !flow->config.endpoint.starts_with("http")) return;

  t.add("updater.check", [flow](const json&, std::shared_ptr<shell::Responder> reply) {
    ThreadPool::shared().post([flow, reply] {
      auto offer = updater::check(flow->config, QUORIX_VERSION);
      if (!offer) return reply->reject(offer.error());
      {
        std::lock_guard lock(flow->mutex);
        // An empty result is stored too, so a check that finds nothing clears an earlier offer and
        // a later install is refused.
        flow->offer = *offer;
      }
      if (!*offer) return reply->resolve(nullptr);
      ordered_json info;
      info["version"] = (*offer)->version;
      info["notes"] = (*offer)->notes;
      info["date"] = (*offer)->date;
      reply->resolve(info);
    });
  });

  t.add("updater.install", [flow](const json& m, std::shared_ptr<shell::Responder> reply) {
    std::optional<updater::Offer> offer;
    {
      std::lock_guard lock(flow->mutex);
      offer = flow->offer;
    }
    if (!offer) return reply->reject(nothing_offered);
    const int progress_id = m.value("id", 0);
    ThreadPool::shared().post([flow, reply, progress_id, offer = std::move(*offer)] {
      // Progress is sent as "downloaded, total", for example "1024, 4096", or "1024, null" when
      // the total is unknown.
      auto progress = [reply, progress_id](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
        reply->callback(progress_id,
                        std::to_string(downloaded) + ", " + (total ? std::to_string(*total) : std::string("null")));
      };
      auto done = updater::download_and_install(flow->config, offer, progress);
      if (!done) return reply->reject(done.error());
      reply->resolve(nullptr);
    });
  });
}

}  // namespace quorix::app
