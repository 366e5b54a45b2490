/* Simulated vrserver.exe: a process that runs until it is killed. It reads nothing
 * and prints nothing; its presence is all the launcher looks for. */
#include <unistd.h>

int main(void) {
  for (;;) pause();
}
