/*
 * Hands the arguments after the program name to RunRenderCommand and returns its status.
 */
#include <string>
#include <vector>

#include "render_command.h"

int main(int argc, char* argv[]) {
  return RunRenderCommand(std::vector<std::string>(argv + 1, argv + argc));
}
