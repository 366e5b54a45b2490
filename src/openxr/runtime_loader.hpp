#pragma once
// Selects SteamVR's OpenXR runtime and loads the OpenXR loader from the launcher's own
// SteamVR copy (LOCALAPPDATA/Quorix/SteamVR).
#include <expected>
#include <string>

#include "openxr/xr.hpp"
#include "platform/dynamic_library.hpp"

namespace quorix::openxr {

struct Loader {
  platform::DynamicLibrary library;
  PFN_xrGetInstanceProcAddr get_proc = nullptr;
};

// Points XR_RUNTIME_JSON at the copy's runtime manifest when it has one, then loads the
// loader. The error is one of the sidecar's diagnostic texts.
std::expected<Loader, std::string> load_loader();

}  // namespace quorix::openxr
