/*
 * Checks that the registry store, a JSON file at the sandbox root, is treated as corrupt whenever
 * its content is not an object whose hives are objects. Every registry reader and writer, and the
 * set_windows_startup command that goes through the store, must then give one French error naming
 * the file and must leave the file's bytes as they were. A missing file instead acts as an empty
 * store: lookups report not-found, and the first write creates it.
 */
#include <gtest/gtest.h>

#include "invoke.hpp"
#include "platform/registry.hpp"
#include "test_env.hpp"

namespace {

namespace reg = quorix::platform::registry;
using quorix::test::invoke;

class RegistryStore : public quorix::test::SandboxTest {};

// Gives the error text, or an empty string on success, so that a call that unexpectedly succeeds
// shows up as a mismatch against the expected message.
template <class Result>
std::string error_of(const Result& r) {
  return r ? std::string() : r.error();
}

constexpr const char* run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST_F(RegistryStore, ACorruptFileIsReportedAndNeverOverwritten) {
  const auto store = root / "registry.json";
  const std::string expected = "Registre illisible : " + store.string() + " : ce n'est pas un registre JSON";
  // The HKLM case shows that one bad hive makes the whole store unreadable, even for calls on
  // HKCU; the last case is an object cut short after a comma.
  const char* contents[] = {"not json", "", "[]", "\"text\"", R"({"HKCU": 5})", R"({"HKLM": [], "HKCU": {}})",
                            R"({"HKCU": {"Software\\Quorix": {"Kept": {"type": "REG_SZ", "data": "x"}}}, )"};
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    write(store, content);
    const std::vector<std::string> errors = {
        error_of(reg::get_value(reg::Hive::current_user, run_key, "QuorixLauncher")),
        error_of(reg::open_key(reg::Hive::current_user, run_key, reg::access_read)),
        error_of(reg::sub_keys(reg::Hive::current_user, "Software")),
        error_of(reg::value_names(reg::Hive::current_user, run_key)),
        error_of(reg::set_value(reg::Hive::current_user, run_key, "QuorixLauncher", reg::Value::string("x"))),
        error_of(reg::delete_value(reg::Hive::current_user, run_key, "QuorixLauncher")),
        error_of(reg::create_key(reg::Hive::current_user, "Software\\Quorix")),
        error_of(invoke("set_windows_startup", {{"enabled", true}})),
    };
    for (const auto& e : errors) EXPECT_EQ(e, expected);
    // Unchanged bytes prove that no writer replaced or repaired the corrupt file.
    EXPECT_EQ(read(store), content);
  }
}

// The sandbox starts with no registry.json at all.
TEST_F(RegistryStore, AMissingFileIsAnEmptyStoreThatAWriteCreates) {
  auto missing = reg::get_value(reg::Hive::current_user, run_key, "QuorixLauncher");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(reg::is_not_found(missing.error()));
  ASSERT_TRUE(reg::set_value(reg::Hive::current_user, run_key, "QuorixLauncher", reg::Value::string("x")));
  EXPECT_TRUE(reg::get_value(reg::Hive::current_user, run_key, "QuorixLauncher"));
}

}  // namespace
