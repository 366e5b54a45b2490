/* Simulated vrserver.exe: a process that runs until it is killed. It holds a lock on
 * vrserver.lock in its own folder for its whole life: the simulated runtime module
 * (libopenvr_api.so) answers only while that lock is held. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

int main(void) {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 32);
  if (n > 0) {
    path[n] = '\0';
    strcpy(strrchr(path, '/') + 1, "vrserver.lock");
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) (void)flock(fd, LOCK_EX | LOCK_NB);
  }
  for (;;) pause();
}
