# Only a library's public headers reach the targets that link it. Every header of the calling
# folder except the private ones (named *_p.h), and on other systems those of Windows' own calls
# (Windows*.h), is linked into a folder of the build tree, and that folder is the library's
# public include folder; the library's own sources also find the private headers, in the source
# folder.
function(quillmere_public_headers target)
  set(public ${CMAKE_CURRENT_BINARY_DIR}/public_headers)
  get_property(made DIRECTORY PROPERTY QUILLMERE_PUBLIC_HEADERS_MADE)
  if(NOT made)
    file(REMOVE_RECURSE ${public})
    file(MAKE_DIRECTORY ${public})
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(header IN LISTS headers)
      # Private headers (_p.h) stay private; a header of Windows' own calls (Windows*.h) is
      # public only where it can be used.
      if(header MATCHES "_p\\.h$" OR (NOT WIN32 AND header MATCHES "^Windows"))
        continue()
      endif()
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public}/${header}
           COPY_ON_ERROR SYMBOLIC)
    endforeach()
    set_property(DIRECTORY PROPERTY QUILLMERE_PUBLIC_HEADERS_MADE TRUE)
  endif()
  target_include_directories(${target} PUBLIC ${public} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
