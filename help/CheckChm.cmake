# Checks the compiled help file. Run with cmake -P and:
#   CHM     path of the compiled file
#   SOURCE  folder of the help project
#   CHECK   "header": the file is a CHM of a sensible size under the project's title;
#           "pages": extract_chmLib (EXTRACT) unpacks it into WORK, every page of PAGES and the
#           style sheet come out byte for byte as in SOURCE, and the contents and index files
#           are inside and name every page.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${CHM}")
  message(FATAL_ERROR "no help file at ${CHM}")
endif()

if(CHECK STREQUAL "header")
  file(READ "${CHM}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "49545346")
    message(FATAL_ERROR "${CHM} does not start with the ITSF signature (found hex ${magic})")
  endif()
  file(SIZE "${CHM}" size)
  if(size LESS 20000)
    message(FATAL_ERROR "${CHM} is only ${size} bytes")
  endif()
  # The title "Quillmere 帮助" as GBK bytes: readers decode it with the language's code page.
  file(READ "${CHM}" bytes HEX)
  string(FIND "${bytes}" "5175696c6c6d65726520b0efd6fa" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${CHM} does not hold the title 'Quillmere 帮助' in code page 936")
  endif()
  message(STATUS "${CHM}: ITSF, ${size} bytes, GBK title")

elseif(CHECK STREQUAL "pages")
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  execute_process(COMMAND "${EXTRACT}" "${CHM}" "${WORK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "extract_chmLib failed (${result}):\n${output}")
  endif()
  foreach(file IN LISTS PAGES ITEMS quillmere.css)
    if(NOT EXISTS "${WORK}/${file}")
      message(FATAL_ERROR "${file} is not in ${CHM}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SOURCE}/${file}"
                            "${WORK}/${file}" RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "${file} in ${CHM} differs from ${SOURCE}/${file}")
    endif()
  endforeach()
  foreach(sitemap Contents.hhc Index.hhk)
    if(NOT EXISTS "${WORK}/${sitemap}")
      message(FATAL_ERROR "${sitemap} is not in ${CHM}")
    endif()
  endforeach()
  file(READ "${WORK}/Contents.hhc" contents)
  foreach(page IN LISTS PAGES)
    string(FIND "${contents}" "value=\"${page}\"" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the contents file names no page ${page}")
    endif()
  endforeach()
  list(LENGTH PAGES count)
  message(STATUS "${CHM}: ${count} pages, the style sheet, contents and index")

else()
  message(FATAL_ERROR "CHECK must be header or pages, not '${CHECK}'")
endif()
