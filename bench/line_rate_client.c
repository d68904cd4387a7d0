/* line_rate_client: the least a program can do to talk to the meter. It
 * opens the serial device at 9600 baud, 8N1, raw, then for the given number
 * of seconds sends "?RD pH" and CR in one write and reads the reply up to
 * its CR, every wait blocking in poll. It prints the readings per second.
 * bench/line_rate.sh measures its CPU beside the program's on the same line.
 *
 * Usage: line_rate_client DEVICE SECONDS
 * Exit status: 0, 1 when the device fails or the meter stops answering
 * (2 s without a byte), 2 on a wrong command line. */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static const char kCommand[] = "?RD pH\r";
enum { kReplyTimeoutMs = 2000 };

static double NowSeconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int OpenLine(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct termios modes;
  if (tcgetattr(fd, &modes) != 0) {
    close(fd);
    return -1;
  }
  cfmakeraw(&modes);
  modes.c_cflag &= ~(tcflag_t)(CSIZE | PARENB | CSTOPB | CRTSCTS);
  modes.c_cflag |= CS8 | CLOCAL | CREAD;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (cfsetispeed(&modes, B9600) != 0 || cfsetospeed(&modes, B9600) != 0 ||
      tcsetattr(fd, TCSANOW, &modes) != 0) {
    close(fd);
    return -1;
  }
  tcflush(fd, TCIOFLUSH);
  return fd;
}

/* Sends the command whole; 0 on success. */
static int SendCommand(int fd) {
  size_t sent = 0;
  while (sent < sizeof kCommand - 1) {
    const ssize_t put = write(fd, kCommand + sent, sizeof kCommand - 1 - sent);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    sent += (size_t)put;
  }
  return 0;
}

/* Reads up to and with the reply's CR; 0 on success. Bytes after the CR
 * would belong to no command: the meter sends none. */
static int ReceiveReply(int fd) {
  char buffer[64];
  for (;;) {
    struct pollfd watch = {fd, POLLIN, 0};
    const int ready = poll(&watch, 1, kReplyTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return -1;
    if (memchr(buffer, '\r', (size_t)got) != NULL) return 0;
  }
}

int main(int argc, char** argv) {
  char* end = NULL;
  const double seconds = argc == 3 ? strtod(argv[2], &end) : 0;
  if (argc != 3 || end == argv[2] || *end != '\0' || !(seconds > 0)) {
    fputs("usage: line_rate_client DEVICE SECONDS\n", stderr);
    return 2;
  }
  const int fd = OpenLine(argv[1]);
  if (fd < 0) {
    fprintf(stderr, "line_rate_client: %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  long readings = 0;
  const double start = NowSeconds();
  double now = start;
  while (now - start < seconds) {
    if (SendCommand(fd) != 0 || ReceiveReply(fd) != 0) {
      fprintf(stderr, "line_rate_client: no reply from the meter after %ld readings\n",
              readings);
      close(fd);
      return 1;
    }
    ++readings;
    now = NowSeconds();
  }
  close(fd);
  printf("%.2f\n", (double)readings / (now - start));
  return 0;
}
