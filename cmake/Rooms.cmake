# Each folder of the source tree is a room with a library of its own. A room's code sees only its
# own headers and those of the rooms it links: each room's headers are reached through a folder of
# the build tree that holds a link to that room alone, so an include of a higher room's header
# fails to compile ("No such file or directory") instead of only failing to link.
#
# kelvo_room_headers(<name> <folder>): the interface target kelvo_<name>_headers, whose include
# folder holds <folder> (as a link to the source folder) and nothing else.
function(kelvo_room_headers name folder)
  set(root ${CMAKE_BINARY_DIR}/rooms/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  add_library(kelvo_${name}_headers INTERFACE)
  target_include_directories(kelvo_${name}_headers INTERFACE ${root})
endfunction()
