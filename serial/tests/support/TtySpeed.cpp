// Apart from <termios.h>: termios2 comes from the kernel headers.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

uint32_t TtySpeed(int fd) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
  return tio.c_ospeed;
}
