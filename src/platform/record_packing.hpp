#pragma once
// Record packing that a vendor's binary interface differs in between systems. The tracking
// runtime declares a few of its records under a 4-byte packing on Linux and macOS and leaves
// them at natural alignment on Windows, so the same record is 60 bytes on one and 64 on the
// other. Declarations that must match such a record open and close the region with these.
namespace quorix::platform {

#if defined(_WIN32)
#define QUORIX_RUNTIME_PACK_BEGIN
#define QUORIX_RUNTIME_PACK_END
inline constexpr bool runtime_records_packed_to_4 = false;
#else
#define QUORIX_RUNTIME_PACK_BEGIN _Pragma("pack(push, 4)")
#define QUORIX_RUNTIME_PACK_END _Pragma("pack(pop)")
inline constexpr bool runtime_records_packed_to_4 = true;
#endif

}  // namespace quorix::platform
