# The browser build: header-only libraries come from the system's include folder, but only those
# (the rest of /usr/include is for the desktop's C library, not the browser's).
set(_web_include "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${_web_include}")
foreach(_lib nlohmann glm stb)
  if(NOT EXISTS "/usr/include/${_lib}")
    message(FATAL_ERROR "/usr/include/${_lib} not found: scripts/setup installs the headers the web build needs")
  endif()
  if(NOT EXISTS "${_web_include}/${_lib}")
    file(CREATE_LINK "/usr/include/${_lib}" "${_web_include}/${_lib}" SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${_web_include}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${_web_include}")

# Exceptions are thrown and caught by the ranking code and the scene set-up.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# em++'s JavaScript optimiser needs the acorn parser from Debian's node-acorn, which the machine's
# node does not look for on its own.
set(VOLLARY_NODE_MODULES "/usr/share/nodejs" CACHE PATH "Folder holding Debian's node modules (acorn)")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${VOLLARY_NODE_MODULES})
