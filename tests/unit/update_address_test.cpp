/*
 * Checks which update addresses is_allowed_address accepts.
 */
#include <gtest/gtest.h>

#include "updater/address.hpp"

namespace {

TEST(UpdateAddress, HttpsAnywherePlainHttpOnlyOnThisMachine) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://updates.example.com/launcher/latest.json", true},
      {"HTTPS://updates.example.com/", true},
      {"http://127.0.0.1:8080/launcher/latest.json", true},
      {"http://127.9.8.7/x", true},
      {"http://localhost/x", true},
      {"http://LocalHost:3000", true},
      {"http://[::1]:9/x?y#z", true},
      {"http://updates.example.com/launcher/latest.json", false},
      {"http://0.0.0.0:8080/x", false},
      {"http://10.0.0.1/x", false},
      {"http://127.0.0.1.example.com/x", false},
      {"http://127.0.0.1@example.com/x", false},
      {"http://localhost.example.com/x", false},
      {"http://[::1].example.com/x", false},
      {"http://127.0.0.1:80x/", false},
      {"http://127.0.0.256/", false},
      {"http://127.0.0/", false},
      {"http://2130706433/", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"127.0.0.1/launcher/latest.json", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(quorix::updater::is_allowed_address(c.url), c.allowed) << c.url;
}

}  // namespace
