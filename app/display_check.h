#pragma once

// Whether Qt has a display to open: X11, Wayland, or a platform named explicitly (tests use the
// offscreen one). Checked before the toolkit starts, which would otherwise abort without one.
bool DisplayAvailable(int argc, const char* const* argv);
