# Writes the help page into a script as one string, so that the page carries its help along.
# cmake -DINPUT=Index.htm -DOUTPUT=help_page.js -P embed_help.cmake
file(READ "${INPUT}" page)
string(REPLACE "\\" "\\\\" page "${page}")
string(REPLACE "\"" "\\\"" page "${page}")
string(REPLACE "\r" "" page "${page}")
string(REPLACE "\n" "\\n" page "${page}")
# A closing tag would end the page's inline script early.
string(REPLACE "</" "<\\/" page "${page}")
file(WRITE "${OUTPUT}" "var VISTREL_HELP_PAGE = \"${page}\";\n")
