// Measures a GUI program from outside: the time from exec to the first frame it draws, and its
// peak memory by then.
//
//   first_frame PROGRAM [ARGS...]   prints "<milliseconds> <peak KiB> <processor milliseconds>"
//
// Method: run on an X server of its own (Xvfb, as compare-start starts it; no window manager, so
// a window is mapped the moment the program asks). The launcher watches the root window for new
// top-level windows and puts a DAMAGE extension monitor on each as soon as it is created. Qt's
// windows have no background of their own, so mapping one draws nothing; the first damage report is
// the first time the program puts pixels into a window, i.e. its first frame. The clock starts just
// before fork + exec and stops at that report. The program is then killed and its peak
// resident set (ru_maxrss from wait4, which is the kernel's VmHWM) and the processor time it used
// (user and system) are read. On a machine shared with other work the processor time is the
// steadier figure; the wall-clock time is the one a user sees.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

int main(int argc, char* argv[]) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open the X display\n");
    return 2;
  }
  int damage_event, damage_error;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    fprintf(stderr, "the X server has no DAMAGE extension\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const double start = Now();
  const pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  double drawn = -1;
  while (drawn < 0) {
    if (!XPending(display)) {
      int status;
      if (waitpid(child, &status, WNOHANG) == child) {
        fprintf(stderr, "%s ended before drawing anything\n", argv[1]);
        return 1;
      }
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(ConnectionNumber(display), &ready);
      struct timeval wait = {0, 100000};
      select(ConnectionNumber(display) + 1, &ready, NULL, NULL, &wait);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == CreateNotify) {
      XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
      XSync(display, False);
    } else if (event.type == damage_event + XDamageNotify) {
      drawn = Now();
    }
  }
  kill(child, SIGKILL);
  int status;
  struct rusage usage;
  wait4(child, &status, 0, &usage);
  const double cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  printf("%.1f %ld %.1f\n", drawn - start, usage.ru_maxrss, cpu);
  XCloseDisplay(display);
  return 0;
}
