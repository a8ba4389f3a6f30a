# Run at install time (install(CODE) in CMakeLists.txt), with the destination known: fills in the
# installed paths and writes each page compressed into <prefix>/<mandir>/man1.
set(root "${CMAKE_INSTALL_PREFIX}")
set(VISTREL_HELP_PAGE "${root}/${VISTREL_PROGRAM_DIR}/Help/Index.htm")
set(VISTREL_LINK "${root}/${VISTREL_BINDIR}/vistrel")
# One staging folder per destination: an install and a package may be made at the same time.
string(MD5 key "$ENV{DESTDIR}${root}")
set(staging "${VISTREL_STAGING}/${key}")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}")
set(pages)
foreach(source IN LISTS VISTREL_PAGES)
  get_filename_component(name "${source}" NAME_WE)
  file(READ "${source}" page)
  string(CONFIGURE "${page}" page @ONLY)
  file(WRITE "${staging}/${name}.1" "${page}")
  # -n: no name or time stamp in the header, so the same page gives the same bytes.
  execute_process(COMMAND gzip -9n "${staging}/${name}.1" COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND pages "${staging}/${name}.1.gz")
endforeach()
file(INSTALL ${pages} DESTINATION "${root}/${VISTREL_MANDIR}/man1")
file(REMOVE_RECURSE "${staging}")
