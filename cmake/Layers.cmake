# qb_headers(<library> <header>...)
# Makes the listed headers of the current folder the ones that <library>
# offers: they are linked under ${CMAKE_BINARY_DIR}/layers/<library>/ at their
# path in the tree (common/payload/update_store.h), and that folder becomes
# the library's public include directory. A target sees the headers of the
# libraries it links, and no others, so an include across the layers that the
# links do not allow fails to compile.
function(qb_headers library)
  file(RELATIVE_PATH piece ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/layers/${library})
  # A header dropped from the list must not stay visible.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${piece})
  foreach(header ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "qb_headers(${library}): no header ${piece}/${header}")
    endif()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${piece}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${library} PUBLIC ${root})
endfunction()
