#pragma once

#include <QImage>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pattern_state.h"

// The picture the window shows for this state on a screen of width x height
// device pixels, the window covering the screen. Null if the memory for it cannot be had.
QImage RenderPicture(int width, int height, const PatternState& state);

// The whole of vistrel-render: args are the arguments after the program name. Returns the exit
// status; messages go to err, the PNG to out for "-o -".
int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out = stdout,
                     std::FILE* err = stderr);
