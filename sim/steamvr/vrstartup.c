/* Simulated vrstartup.exe: starts vrmonitor.exe and vrserver.exe from its own folder,
 * each in the background, and exits at once, as SteamVR's start-up program does.
 * Scripting (environment):
 *   QUORIX_SIM_VRSERVER_DELAY_MS  milliseconds before vrserver.exe is started (default 0)
 *   QUORIX_SIM_VRSERVER_NEVER=1   vrserver.exe is never started (vrmonitor.exe still is)
 */
#define _GNU_SOURCE
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char folder[PATH_MAX];

static void start(const char* name, long delay_ms) {
  if (fork() != 0) return;
  if (delay_ms > 0) {
    struct timespec ts = {delay_ms / 1000, (delay_ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  char path[PATH_MAX + 32];
  strcpy(path, folder);
  strcat(path, "/");
  strcat(path, name);
  char* argv[] = {path, NULL};
  execv(path, argv);
  _exit(127);
}

int main(void) {
  ssize_t n = readlink("/proc/self/exe", folder, sizeof folder - 1);
  if (n <= 0) return 1;
  folder[n] = '\0';
  *strrchr(folder, '/') = '\0';

  const char* never = getenv("QUORIX_SIM_VRSERVER_NEVER");
  const char* delay = getenv("QUORIX_SIM_VRSERVER_DELAY_MS");
  start("vrmonitor.exe", 0);
  if (!(never && strcmp(never, "1") == 0)) start("vrserver.exe", delay ? atol(delay) : 0);
  return 0;
}
