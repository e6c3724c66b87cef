# Copies the game-tree files that match GLOBS ('|' between patterns, relative to GAME) into
# OUT, the seed folder of one fuzz target. A pattern that matches nothing is an error: the
# target's seeds would silently be gone.
string(REPLACE "|" ";" globs "${GLOBS}")
file(MAKE_DIRECTORY ${OUT})
foreach(g IN LISTS globs)
  file(GLOB files ${GAME}/${g})
  if(NOT files)
    message(FATAL_ERROR "fuzz seeds: nothing in ${GAME} matches ${g}")
  endif()
  file(COPY ${files} DESTINATION ${OUT})
endforeach()
