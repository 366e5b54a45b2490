#pragma once
// The camera session as the SDK's callbacks see it, and the download of each shot. The
// callbacks run on the watcher thread while it waits for SDK events.
#include <cstdint>
#include <stop_token>
#include <string>

#include "camera/edsdk.hpp"

namespace quorix::camera {

// The folder the next session downloads into; a save-folder change moves it, and the
// session in progress with it.
std::string session_folder();
void set_session_folder(const std::string& folder);

// The context the callbacks read, from a session's start to its end.
// `stop` is the watcher's: a stop ends a transfer in progress.
void open_session_context(const edsdk::Functions& calls, std::stop_token stop);
void close_session_context();
bool session_disconnected();
void mark_session_disconnected();

// True while a USB camera session is open and its camera has not gone: other photo
// sources step aside meanwhile.
bool usb_session_active();

edsdk::Error object_event_handler(std::uint32_t event, edsdk::Ref item, void* context);
edsdk::Error state_event_handler(std::uint32_t event, std::uint32_t parameter, void* context);

}  // namespace quorix::camera
