# The viewer stub as every e-book carries it: the linked viewer, stripped,
# with its icons added as a non-allocated ELF section ".rsrc" (a resource tree
# in the PE resource format) that begins beyond the integrity range of the
# e-book file (offsets 0..250,000), padded there by a section ".qbpad" of
# zeros when the stripped program is shorter.
#
#   qb_add_stub(TARGET <executable target> ICON <file.ico> OUTPUT <stub path>)
#
# After TARGET is linked, writes the stub to OUTPUT. Creates the target
# <TARGET>_stub, built by default; code that embeds OUTPUT depends on it
# (add_dependencies) and lists OUTPUT in OBJECT_DEPENDS of the embedding
# source. The build fails when ".rsrc" does not land beyond offset 250,000 or
# the icon cannot be read back from it.
#
# This file also serves as the script that does the work (cmake -P), run by
# the command that qb_add_stub sets up.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: INPUT, ICON, OUTPUT, MAKE_RSRC, STRIP, OBJCOPY, WORK.
  function(qb_stub_run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
      string(JOIN " " command ${ARGN})
      message(FATAL_ERROR "stub: '${command}' failed (${result}):\n${out}${err}")
    endif()
    set(qb_stub_output "${out}" PARENT_SCOPE)
  endfunction()

  file(MAKE_DIRECTORY "${WORK}")
  set(stripped "${WORK}/stripped")
  set(rsrc "${WORK}/rsrc.bin")
  set(padding "${WORK}/padding.bin")
  set(trial "${WORK}/trial")
  set(stub "${WORK}/stub")

  qb_stub_run("${STRIP}" --strip-all -o "${stripped}" "${INPUT}")
  qb_stub_run("${MAKE_RSRC}" section "${ICON}" "${rsrc}")
  set(add_rsrc --add-section ".rsrc=${rsrc}" --set-section-flags .rsrc=contents,readonly)

  # Where ".rsrc" lands without padding tells how much padding must go first.
  qb_stub_run("${OBJCOPY}" ${add_rsrc} "${stripped}" "${trial}")
  qb_stub_run("${MAKE_RSRC}" pad "${trial}" "${padding}")
  file(SIZE "${padding}" pad_size)
  if(pad_size GREATER 0)
    qb_stub_run("${OBJCOPY}" --add-section ".qbpad=${padding}"
                --set-section-flags .qbpad=contents,readonly "${stripped}" "${WORK}/padded")
    qb_stub_run("${OBJCOPY}" ${add_rsrc} "${WORK}/padded" "${stub}")
  else()
    file(RENAME "${trial}" "${stub}")
  endif()

  qb_stub_run("${MAKE_RSRC}" check "${stub}")
  message(STATUS "${qb_stub_output}")
  get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${output_dir}")
  file(COPY_FILE "${stub}" "${OUTPUT}")
  file(CHMOD "${OUTPUT}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  return()
endif()

function(qb_add_stub)
  cmake_parse_arguments(STUB "" "TARGET;ICON;OUTPUT" "" ${ARGN})
  if(NOT STUB_TARGET OR NOT STUB_ICON OR NOT STUB_OUTPUT)
    message(FATAL_ERROR "qb_add_stub: TARGET, ICON and OUTPUT are required")
  endif()
  if(NOT CMAKE_STRIP OR NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "qb_add_stub: strip and objcopy are needed to build the stub")
  endif()
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  get_filename_component(icon "${STUB_ICON}" ABSOLUTE)
  get_filename_component(output "${STUB_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}"
            "-DINPUT=$<TARGET_FILE:${STUB_TARGET}>"
            "-DICON=${icon}"
            "-DOUTPUT=${output}"
            "-DMAKE_RSRC=$<TARGET_FILE:qb_make_rsrc>"
            "-DSTRIP=${CMAKE_STRIP}"
            "-DOBJCOPY=${CMAKE_OBJCOPY}"
            "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/${STUB_TARGET}_stub.dir"
            -P "${script}"
    DEPENDS ${STUB_TARGET} qb_make_rsrc "${icon}" "${script}"
    COMMENT "Making the stub ${output} with its icon resources"
    VERBATIM)
  add_custom_target(${STUB_TARGET}_stub ALL DEPENDS "${output}")
endfunction()
