# Every library the program uses comes from Debian's packages.
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl core base net html)
include(${wxWidgets_USE_FILE})

pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(GLEW REQUIRED IMPORTED_TARGET glew)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)
find_library(FREEIMAGE_LIBRARY NAMES freeimage REQUIRED)
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(GLU_LIBRARY NAMES GLU REQUIRED)
find_library(X11_LIBRARY NAMES X11 REQUIRED)
# lib3ds ships no pkg-config file.
find_library(LIB3DS_LIBRARY NAMES 3ds REQUIRED)

add_library(qvl_deps INTERFACE)
target_include_directories(qvl_deps INTERFACE ${FREEIMAGE_INCLUDE_DIR})
target_link_libraries(qvl_deps INTERFACE
  ${wxWidgets_LIBRARIES} PkgConfig::TINYXML PkgConfig::GLEW PkgConfig::FREETYPE PkgConfig::MUPARSER
  ${FREEIMAGE_LIBRARY} ${LIB3DS_LIBRARY} ${GLU_LIBRARY} OpenGL::GL OpenGL::GLX ${X11_LIBRARY} pthread)
