#include "ui/console/ConsoleTerminal.h"

#include <termios.h>
#include <unistd.h>

struct TRawTerminal::TSaved {
    int fd;
    termios settings;
};

bool IsTerminal(int fd)
{
    return isatty(fd) == 1;
}

TRawTerminal::TRawTerminal(int fd) : saved(std::make_unique<TSaved>())
{
    saved->fd = fd;
    tcgetattr(fd, &saved->settings);
    termios raw = saved->settings;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSAFLUSH, &raw);
}

TRawTerminal::~TRawTerminal()
{
    tcsetattr(saved->fd, TCSAFLUSH, &saved->settings);
}
