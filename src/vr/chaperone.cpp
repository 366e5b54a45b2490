/*
 * Writes a standing play area through the runtime's chaperone interfaces. inject leaves the play
 * area alone when calibration is already ok and force is off. Otherwise it sets the standing
 * origin to the identity pose, a 2 by 2 play area and four walls, then commits them live.
 * setup_standing_chaperone opens the connection and runs inject under its lock.
 * run_automatic_chaperone expects that lock to be held already and injects at most once per
 * connection, until chaperone_done is cleared.
 */
#include "vr/chaperone.hpp"

#include <array>

#include "base/log.hpp"
#include "vr/messages.hpp"

namespace quorix::vr {

namespace {

constexpr float side = 2.0f;
constexpr float wall_height = 2.0f;

std::expected<bool, std::string> inject(Connection& c, bool force) {
  auto chaperone = find_interface<api::Chaperone>(c);
  if (!chaperone) return std::unexpected(chaperone.error());
  // The result is false when nothing was written because calibration was already ok; it is true
  // only after a successful commit.
  if (!force && (*chaperone)->get_calibration_state() == api::chaperone_calibration_ok) return false;
  auto setup = find_interface<api::ChaperoneSetup>(c);
  if (!setup) return std::unexpected(setup.error());
  const api::Matrix34 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  (*setup)->set_working_standing_zero_pose_to_raw_tracking_pose(&identity);
  (*setup)->set_working_play_area_size(side, side);
  // Corners at ±1 on x and z make the square of side 2 centred on the origin. Wall i runs from
  // corner i to corner i+1 and wraps at the end, e.g. wall 3 goes from (1,-1) back to (-1,-1).
  const std::array<std::array<float, 2>, 4> corners = {{{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}};
  std::array<api::Quad, 4> walls{};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const auto [x0, z0] = corners[i];
    const auto [x1, z1] = corners[(i + 1) % corners.size()];
    walls[i] = {{{{x0, 0, z0}}, {{x0, wall_height, z0}}, {{x1, wall_height, z1}}, {{x1, 0, z1}}}};
  }
  (*setup)->set_working_collision_bounds_info(walls.data(), static_cast<std::uint32_t>(walls.size()));
  // Nothing set above reaches the live configuration until this commit, so a failed commit leaves
  // the runtime's play area as it was.
  if (!(*setup)->commit_working_copy(api::chaperone_config_live)) return std::unexpected(messages::commit_failed);
  return true;
}

}  // namespace

std::expected<bool, std::string> setup_standing_chaperone(bool force) {
  if (auto opened = open_connection(); !opened) return std::unexpected(opened.error());
  std::expected<bool, std::string> out = std::unexpected(std::string(messages::not_initialised));
  with_connection([&](Connection& c) { out = inject(c, force); });
  return out;
}

void run_automatic_chaperone(Connection& c) {
  if (c.chaperone_done) return;
  // The flag is set before injecting, so a failed attempt is logged once and is not retried on
  // later opens until shutdown_locked clears it.
  c.chaperone_done = true;
  auto done = inject(c, false);
  if (!done)
    log::line("ensure_standing_chaperone warning: " + done.error());
  else if (*done)
    log::line("Chaperone debout injecté (aucune room valide trouvée)");
}

}  // namespace quorix::vr
