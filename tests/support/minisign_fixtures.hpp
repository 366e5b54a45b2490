#pragma once
// Base64 as minisign writes it, and the known-answer files of tests/fixtures/minisign
// (a package, two test public keys and signatures of the package; see README.md there).
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "test_env.hpp"

namespace quorix::test {

inline std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

inline std::string unbase64(std::string_view b64) {
  std::string out(b64.size(), '\0');
  size_t len = 0;
  EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), b64.data(), b64.size(), nullptr,
                              &len, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  out.resize(len);
  return out;
}

// The lines of a .minisig or .pub text, and back.
inline std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  for (auto l : text::split_lines(s)) out.emplace_back(l);
  return out;
}

inline std::string join(const std::vector<std::string>& ls) {
  std::string out;
  for (const auto& l : ls) out += l + "\n";
  return out;
}

inline std::string minisign_fixture(const std::string& name) {
  const auto path = source_dir() / "tests" / "fixtures" / "minisign" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << path.string();
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace quorix::test
