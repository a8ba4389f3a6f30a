# Writes the page's shell with the font's licence in an HTML comment where the shell marks it, so
# that the page's source carries the notice the licence asks for.
# cmake -DSHELL=shell.html -DLICENCE=OFL.txt -DOUTPUT=shell.html -P embed_licence.cmake
file(READ "${SHELL}" shell)
file(READ "${LICENCE}" licence)
string(REPLACE "\r" "" licence "${licence}")
# "--" may not stand inside a comment; "---" needs two rounds.
while(licence MATCHES "--")
  string(REPLACE "--" "- -" licence "${licence}")
endwhile()
set(marker "<!-- font licence -->")
string(FIND "${shell}" "${marker}" at)
if(at LESS 0)
  message(FATAL_ERROR "${SHELL} has no ${marker}")
endif()
string(REPLACE "${marker}" "<!--\n${licence}\n-->" shell "${shell}")
file(WRITE "${OUTPUT}" "${shell}")
