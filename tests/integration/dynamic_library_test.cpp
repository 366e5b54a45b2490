/*
 * Exercises DynamicLibrary with the system libm. open takes a path and resolves symbols through
 * symbol and the typed function, while open_system accepts only a bare file name. A missing or
 * invalid file comes back as an error rather than a crash, and moving a handle leaves the
 * moved-from object resolving nothing.
 */
#include "platform/dynamic_library.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorix::platform {
namespace {

// The tests assume libm at this x86-64 multiarch path.
const std::filesystem::path libm = "/lib/x86_64-linux-gnu/libm.so.6";

TEST(DynamicLibrary, ResolvesAnExportedFunctionAndNullForAMissingOne) {
  auto module = DynamicLibrary::open(libm);
  ASSERT_TRUE(module.has_value()) << module.error();
  auto cosine = module->function<double (*)(double)>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  // A missing symbol gives null, not an error.
  EXPECT_EQ(module->symbol("no_such_symbol_in_libm"), nullptr);
}

TEST(DynamicLibrary, NeverSearchesTheLibraryPathForABareName) {
  // libm.so.6 is on the system's library path, but not in the current folder.
  ASSERT_TRUE(std::filesystem::exists(libm));
  // open does not look a bare name up on the library path, so it fails and its error names the
  // file.
  auto module = DynamicLibrary::open("libm.so.6");
  ASSERT_FALSE(module.has_value());
  EXPECT_NE(module.error().find("libm.so.6"), std::string::npos) << module.error();
}

TEST(DynamicLibrary, ASystemLibraryIsFoundByItsFileNameAloneAndNeverByAPath) {
  auto module = DynamicLibrary::open_system("libm.so.6");
  ASSERT_TRUE(module.has_value()) << module.error();
  auto cosine = module->function<double (*)(double)>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  // An empty name, relative paths and an absolute path are all refused by open_system.
  for (const char* name : {"", "./libm.so.6", "../libm.so.6", "/lib/x86_64-linux-gnu/libm.so.6"})
    EXPECT_FALSE(DynamicLibrary::open_system(name).has_value()) << name;
  EXPECT_FALSE(DynamicLibrary::open_system("libquorix-no-such-library.so.1").has_value());
}

TEST(DynamicLibrary, AMissingOrBrokenModuleIsAnErrorNotACrash) {
  auto missing = DynamicLibrary::open("/nonexistent/libopenvr_api.so");
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(missing.error().empty());
  // A file that exists but is not a shared library is also an error.
  auto not_a_module = DynamicLibrary::open("/etc/hostname");
  EXPECT_FALSE(not_a_module.has_value());
}

TEST(DynamicLibrary, MovingHandsOverOwnership) {
  auto module = DynamicLibrary::open(libm);
  ASSERT_TRUE(module.has_value());
  DynamicLibrary moved = std::move(*module);
  EXPECT_NE(moved.symbol("cos"), nullptr);
  // After the move, the moved-from object no longer resolves symbols.
  EXPECT_EQ(module->symbol("cos"), nullptr);
}

}  // namespace
}  // namespace quorix::platform
