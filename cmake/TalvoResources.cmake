# talvo_compile_resources(<out_var> NAME <c-name> PREFIX <resource prefix>
#                         SOURCE_DIR <dir> FILES <paths relative to dir>... [MANUAL_REGISTER])
# Lists the files in a generated <c-name>.gresource.xml and compiles them into
# a C source (returned in <out_var>) that the caller adds to its library.
# With MANUAL_REGISTER the code calls <c-name>_register_resource() itself.
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

function(talvo_compile_resources out_var)
  cmake_parse_arguments(ARG "MANUAL_REGISTER" "NAME;PREFIX;SOURCE_DIR" "FILES" ${ARGN})
  set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"${ARG_PREFIX}\">\n")
  set(paths "")
  foreach(file ${ARG_FILES})
    string(APPEND xml "    <file>${file}</file>\n")
    list(APPEND paths ${ARG_SOURCE_DIR}/${file})
  endforeach()
  string(APPEND xml "  </gresource>\n</gresources>\n")
  set(xml_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.gresource.xml)
  file(CONFIGURE OUTPUT ${xml_file} CONTENT "${xml}")

  set(c_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_resource.c)
  set(register_flag "")
  if(ARG_MANUAL_REGISTER)
    set(register_flag --manual-register)
  endif()
  add_custom_command(
    OUTPUT ${c_file}
    COMMAND ${GLIB_COMPILE_RESOURCES} --target=${c_file} --sourcedir=${ARG_SOURCE_DIR} --generate-source
            ${register_flag} --c-name=${ARG_NAME} ${xml_file}
    DEPENDS ${xml_file} ${paths}
    VERBATIM)
  set_source_files_properties(${c_file} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  set(${out_var} ${c_file} PARENT_SCOPE)
endfunction()
