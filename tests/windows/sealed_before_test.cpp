// Data sealed by earlier versions, as a bare DPAPI blob, still opens.
#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include "platform/data_protection.hpp"

namespace {

// Seals the text directly with CryptProtectData, with no entropy, no description and no prompt. An
// empty result means sealing failed, and the test rejects that before unprotect runs.
std::string bare_dpapi(const std::string& plain) {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))}, out{};
  if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return {};
  // The blob is copied out before LocalFree releases the buffer that the system allocated.
  std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::LocalFree(out.pbData);
  return sealed;
}

TEST(SealedBefore, ABareDpapiBlobStillOpens) {
  // unprotect must accept the blob as it is, with no framing of its own, for both a short token
  // and accented JSON.
  for (const std::string text : {"t0k-123", "{\"name\":\"Café Été\"}"}) {
    const std::string sealed = bare_dpapi(text);
    ASSERT_FALSE(sealed.empty());
    auto opened = quorix::platform::data_protection::unprotect(sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, text);
  }
}

}  // namespace
