# Writes a font file into a C++ source as bytes, so that the program carries its face along.
# cmake -DINPUT=face.ttf -DOUTPUT=serif_font_data.cpp -P embed_font.cmake
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# One line of 32 bytes at a time keeps the source readable to a compiler's diagnostics.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT} by embed_font.cmake.\n"
     "#include \"serif_font_data.h\"\n\n"
     "namespace {\nalignas(4) const unsigned char kFont[${size}] = {\n${bytes}};\n}  // namespace\n\n"
     "const unsigned char* SerifFontData() { return kFont; }\n")
