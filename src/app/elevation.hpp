#pragma once

namespace quorix::app {

// True when this process already has administrator rights, tested the way the launcher
// always has: opening HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion for writing.
bool is_elevated();

// Without administrator rights, asks the scheduled task QuorixLauncher to start an
// elevated copy. True means the task started and this process should end with code 0;
// every failure means "go on non-elevated".
bool hand_off_to_scheduled_task();

}  // namespace quorix::app
