// vistrel-render.exe: the arguments as Windows has them, in UTF-16, so that any file name works.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render_command.h"
#include "wide_text_windows.h"

int wmain(int argc, wchar_t* argv[]) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  // The messages are UTF-8; a console shows them as such only on its UTF-8 code page, which is
  // given back afterwards since the console is the user's.
  DWORD mode = 0;
  const bool console = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  const UINT code_page = GetConsoleOutputCP();
  if (console) SetConsoleOutputCP(CP_UTF8);
  const int status = RunRenderCommand(args);
  std::fflush(stdout);
  if (console) SetConsoleOutputCP(code_page);
  return status;
}
