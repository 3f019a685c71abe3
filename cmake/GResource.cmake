# qb_add_gresource(<library> XML <file.gresource.xml> C_NAME <name>
#                  [HEADER <include path under the build tree>])
# Compiles the resources that XML lists (paths relative to its folder) into a
# C source and header and adds both to <library>. The header is generated as
# ${CMAKE_BINARY_DIR}/<HEADER> so that it is included by its full path; the
# resources are registered by hand (<name>_register_resource()).
find_program(QB_GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

function(qb_add_gresource library)
  cmake_parse_arguments(R "" "XML;C_NAME;HEADER" "" ${ARGN})
  get_filename_component(source_dir ${R_XML} DIRECTORY)
  execute_process(
    COMMAND ${QB_GLIB_COMPILE_RESOURCES} --sourcedir=${source_dir} --generate-dependencies
            ${R_XML}
    OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot read the resource list ${R_XML}")
  endif()
  string(REPLACE "\n" ";" files "${files}")
  # A new file in the list needs a new configure to be tracked.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${R_XML})

  set(header ${CMAKE_BINARY_DIR}/${R_HEADER})
  get_filename_component(header_dir ${header} DIRECTORY)
  get_filename_component(header_base ${header} NAME_WE)
  set(source ${header_dir}/${header_base}.c)
  foreach(kind source header)
    add_custom_command(
      OUTPUT ${${kind}}
      COMMAND ${QB_GLIB_COMPILE_RESOURCES} --sourcedir=${source_dir} --target=${${kind}}
              --generate-${kind} --c-name=${R_C_NAME} --manual-register ${R_XML}
      DEPENDS ${R_XML} ${files}
      COMMENT "Compiling resources ${R_C_NAME} (${kind})")
  endforeach()
  target_sources(${library} PRIVATE ${source} ${header})
  target_include_directories(${library} PRIVATE ${CMAKE_BINARY_DIR})
endfunction()
