/* The line rate the client set on the pty's slave, read through the master.
   On Linux the termios ioctls on a pty master act on the slave's settings, so
   TCGETS2 here returns the rate that the client's TCSETS2 (or tcsetattr)
   stored; a pty moves bytes at memory speed whatever that rate says. In a
   file of its own because <asm/termbits.h> and <termios.h> cannot meet. */
#include <asm/termbits.h>
#include <sys/ioctl.h>

int tw_sim_line_rate(int master) {
  struct termios2 t;
  if (ioctl(master, TCGETS2, &t) != 0) return -1;
  return (int)t.c_ospeed;
}
