#pragma once
// The OpenXR types, without the function prototypes: nothing links the loader, every
// function is resolved through xrGetInstanceProcAddr of the loader loaded at run time.
#define XR_NO_PROTOTYPES
#include <openxr/openxr.h>

namespace quorix::openxr {

// A zeroed OpenXR structure of this type.
template <class T>
T typed(XrStructureType type) {
  T out{};
  out.type = type;
  return out;
}

}  // namespace quorix::openxr
