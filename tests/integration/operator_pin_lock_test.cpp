// The kiosk PIN fails closed: a PIN that was set stays required when its file is lost,
// damaged or replaced, its wrong tries are counted across restarts, and only the password of the
// machine's account, checked by the server, replaces it.
#include <gtest/gtest.h>

#include <regex>

#include "http_server.hpp"
#include "invoke.hpp"
#include "platform/data_protection.hpp"
#include "platform/process.hpp"
#include "settings/operator_pin.hpp"
#include "test_env.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;
using quorix::test::invoke;
using quorix::test::invoke_ok;

constexpr const char* lost =
    "Code PIN illisible : reconnectez-vous avec le mot de passe du compte de cette machine "
    "pour le remplacer";

class OperatorPinLock : public quorix::test::SandboxTest {
 protected:
  fs::path pin_file() const { return data_folder() / "operator_pin.bin"; }

  std::string error_of(const std::string& name, const json& args) {
    auto r = invoke(name, args);
    return r ? std::string("(succeeded)") : r.error();
  }
  json set(const std::string& pin, const json& current) {
    auto r = invoke("set_operator_pin", {{"pin", pin}, {"currentPin", current}});
    return r ? json("ok") : json(r.error());
  }
  // The PIN lost: its file deleted, emptied or garbled by a program of the same user.
  void damage(int how) {
    if (how == 0) fs::remove(pin_file());
    if (how == 1) write(pin_file(), "");
    if (how == 2) write(pin_file(), "garbage that no key opens");
    // A PIN the program knows, sealed for the same user as the launcher seals it.
    if (how == 3) write(pin_file(), *quorix::platform::data_protection::protect(quorix::settings::pin_record("1111")));
  }
};

TEST_F(OperatorPinLock, ALostOrDamagedPinFileKeepsThePinRequiredAndMatchesNothing) {
  for (int how : {0, 1, 2, 3}) {
    SCOPED_TRACE(how);
    fs::remove(root / "registry.json");
    fs::remove(pin_file());
    ASSERT_EQ(set("2468", nullptr), "ok");
    damage(how);
    const bool existed = fs::exists(pin_file());
    EXPECT_EQ(invoke_ok("has_operator_pin"), true);
    for (const char* guess : {"2468", "1111"}) EXPECT_EQ(invoke_ok("verify_operator_pin", {{"pin", guess}}), false);
    for (const json& current : {json(nullptr), json("2468"), json("1111")}) {
      EXPECT_EQ(set("5555", current), lost);
      EXPECT_EQ(set("", current), lost);
    }
    EXPECT_EQ(invoke_ok("has_operator_pin"), true);
    EXPECT_EQ(fs::exists(pin_file()), existed);
  }
}

TEST_F(OperatorPinLock, WrongTriesAreCountedAcrossRestarts) {
  ASSERT_EQ(set("2468", nullptr), "ok");
  // Each try is a process of its own, as after a restart of the launcher.
  const auto ctl = [](const char* pin) {
    auto out = quorix::platform::process::run((quorix::test::binary_dir() / "quorixctl").string(),
                                              {"invoke", "verify_operator_pin", json{{"pin", pin}}.dump()});
    EXPECT_TRUE(out.has_value());
    return out ? out->out + out->err : std::string();
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ctl("0000"), "false\n") << i;
  EXPECT_TRUE(std::regex_search(ctl("2468"), std::regex("Trop d'essais\\. Réessayez dans (30|29) s")));
  auto here = invoke("verify_operator_pin", {{"pin", "2468"}});
  ASSERT_FALSE(here.has_value());
  EXPECT_TRUE(here.error().starts_with("Trop d'essais"));
}

TEST_F(OperatorPinLock, OnlyThePasswordOfTheMachinesAccountReplacesTheLostPin) {
  quorix::test::HttpServer server;
  env.set("QUORIX_API_ORIGIN", server.url(""));
  const auto owner = R"({"success":true,"data":{"user":{"id":"u-owner","email":"op@venue.test"}}})";
  const auto reset = [&] {
    return error_of("reset_operator_pin", {{"email", "op@venue.test"}, {"password", "s3cret pass"}, {"pin", "97531"}});
  };
  ASSERT_EQ(set("2468", nullptr), "ok");
  damage(0);

  EXPECT_EQ(reset(), "Cette machine n'est pas enregistrée : le mot de passe ne peut pas être vérifié");
  invoke_ok("write_machine_token", {{"token", "machine-token-1"}});
  struct Case {
    int machine_status;
    std::string machine;
    int sign_in_status;
    std::string sign_in;
    std::string error;
  };
  const Case refused[] = {
      {401, R"({"success":false,"error":"Invalid machine credentials"})", 200, R"({"user":{"id":"u-owner"}})",
       "Cette machine n'est pas enregistrée : le mot de passe ne peut pas être vérifié"},
      {200, owner, 401, R"({"code":"INVALID_EMAIL_OR_PASSWORD"})", "Identifiants refusés par le serveur"},
      {200, owner, 200, R"({"user":{"id":"u-guest"}})", "Ce compte n'est pas celui de cette machine"},
      {200, owner, 200, R"({"user":"u-owner"})", "Identifiants refusés par le serveur"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.sign_in);
    server.route("/api/machine-auth/login", {c.machine_status, c.machine});
    server.route("/api/auth/sign-in/email", {c.sign_in_status, c.sign_in});
    EXPECT_EQ(reset(), c.error);
    EXPECT_FALSE(fs::exists(pin_file()));
    EXPECT_EQ(invoke_ok("has_operator_pin"), true);
  }

  server.route("/api/machine-auth/login", {200, owner});
  server.route("/api/auth/sign-in/email", {200, R"({"token":"t","user":{"id":"u-owner"}})"});
  EXPECT_EQ(reset(), "(succeeded)");
  EXPECT_EQ(json::parse(server.received("/api/auth/sign-in/email")),
            json({{"email", "op@venue.test"}, {"password", "s3cret pass"}}));
  EXPECT_EQ(json::parse(server.received("/api/machine-auth/login"))["machine_token"], "machine-token-1");
  // The refusals counted as wrong tries; the reset gave them back.
  EXPECT_EQ(invoke_ok("verify_operator_pin", {{"pin", "97531"}}), true);
  EXPECT_EQ(invoke_ok("verify_operator_pin", {{"pin", "2468"}}), false);
}

}  // namespace
