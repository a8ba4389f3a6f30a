#pragma once

// Opens the window full screen on the screen that holds the mouse pointer and runs until "q".
int RunVistrel();
