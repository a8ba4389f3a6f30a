#pragma once

// The bytes of the program's serif face, a TrueType file made part of the program at build time.
const unsigned char* SerifFontData();
