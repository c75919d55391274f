/* Arbitrary line rates (1382400, 3686400, ...) need termios2 with BOTHER;
   the classic Bxxx constants stop at a fixed list. */
#include <asm/termbits.h>
#include <sys/ioctl.h>

int tw_set_custom_baud(int fd, int baud) {
  struct termios2 t;
  if (baud <= 0 || ioctl(fd, TCGETS2, &t) != 0) return -1;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = (speed_t)baud;
  t.c_ospeed = (speed_t)baud;
  return ioctl(fd, TCSETS2, &t) == 0 ? 0 : -1;
}

int tw_get_custom_baud(int fd) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return -1;
  return (int)t.c_ospeed;
}
