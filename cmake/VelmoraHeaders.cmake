# velmora_export_headers(target folder [FILES header...])
#
# Gives a library of src/ an include root of its own that holds only its folder (or only the
# named headers of it), linked into the build tree. Code that links the library reaches those
# headers as "folder/Header.h" and no other folder of src/, so an include of a library that is
# not linked fails to compile.
function(velmora_export_headers target folder)
  cmake_parse_arguments(H "" "" "FILES" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  if(H_FILES)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${H_FILES})
      file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
