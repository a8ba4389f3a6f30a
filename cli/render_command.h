#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The whole of vistrel-render: args are the arguments after the program name. Returns the exit
// status; messages go to err, the PNG to out for "-o -".
int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out = stdout,
                     std::FILE* err = stderr);
