#include <QApplication>
#include <cstdio>

#include "display_check.h"
#include "vistrel_app.h"

int main(int argc, char* argv[]) {
  if (!DisplayAvailable(argc, argv)) {
    std::fputs("vistrel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
    return 1;
  }
  QApplication application(argc, argv);
  return RunVistrel();
}
