# Draws a picture text with the tool (through CMAKE_CROSSCOMPILING_EMULATOR where the tool is
# built for another system) and compares it byte for byte with the expected picture, which the
# Linux build of the tool drew: a font file gives the same picture text on every system. On
# Windows the picture is asked for in UTF-8, and its lines end with CR LF there.
#
#   cmake -DCLI=tool -DEMULATOR=runner "-DARGS=a|b|c" -DEXPECTED=file -DOUTPUT=file
#         [-DINPUT=file] [-DTO_FILE=ON] [-DWINE_LOCALE=locale] -P this
#
# INPUT is given as standard input; with TO_FILE the tool writes OUTPUT itself (-o), and an old
# file there is replaced; WINE_LOCALE is the locale Wine runs the tool in (scripts/wine-run.sh).
string(REPLACE "|" ";" ARGS "${ARGS}")
if(WINE_LOCALE)
  set(ENV{QUILLMERE_WINE_LOCALE} ${WINE_LOCALE})
endif()
set(redirect OUTPUT_FILE ${OUTPUT})
if(TO_FILE)
  file(WRITE ${OUTPUT} "an old file to replace")
  list(APPEND ARGS -o ${OUTPUT})
  set(redirect OUTPUT_VARIABLE ignored)
endif()
if(INPUT)
  list(APPEND redirect INPUT_FILE ${INPUT})
endif()
set(expected_file ${EXPECTED})
if(EMULATOR)
  list(PREPEND ARGS --encoding utf-8)
  # The pictures hold no "@", which alone the copy would take for a variable.
  set(expected_file ${OUTPUT}.expected)
  configure_file(${EXPECTED} ${expected_file} @ONLY NEWLINE_STYLE CRLF)
endif()
execute_process(
    COMMAND ${EMULATOR} ${CLI} ${ARGS}
    ${redirect}
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quillmere-cli ${ARGS} failed (${status}): ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${expected_file}
                RESULT_VARIABLE differs)
if(differs)
  file(READ ${OUTPUT} drawn)
  message(FATAL_ERROR "quillmere-cli ${ARGS} drew a picture other than ${EXPECTED}:\n${drawn}")
endif()
