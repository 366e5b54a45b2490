#pragma once
// The sidecar's and its manager's waits are counted in seconds of this length: one second,
// or QUORIX_OPENXR_SECOND_MS (1 to 1000) when set, so that tests run the same path fast.
// The sidecar's 30 ms cycle is not scaled: it is what bounds a button's delay.
#include <chrono>

namespace quorix::openxr {

std::chrono::milliseconds openxr_second();

}  // namespace quorix::openxr
