# The sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer, less
# the vptr check, which the windowing library's own cast macro (wxDynamicCast
# casts down before it asks the class information) trips on every miss, and
# less clang's function-type check: the patching environment's plug-in
# interface stores every method of a box class under one generic pointer and
# calls it with the method's own arguments, as its plug-ins are written.
set(QVL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND QVL_SANITIZER_FLAGS -fno-sanitize=function)
endif()
# The thread sanitizer build (QVL_SANITIZE_THREAD), for the code that worker
# threads share with the main thread. Its code learns of it through
# QVL_THREAD_SANITIZER: clang does not define GCC's __SANITIZE_THREAD__.
set(QVL_THREAD_SANITIZER_FLAGS -fsanitize=thread)
# The warnings of every target. A widget may declare a function of the name
# of a base's virtual one on purpose (an integer control's integer set_value
# beside the normalised one; a keystone pivot's animated state beside the
# plain pivot's position): clang's -Wall warns of that, GCC's does not.
set(QVL_WARNING_FLAGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND QVL_WARNING_FLAGS -Wno-overloaded-virtual)
endif()

function(qvl_warnings target)
  target_compile_options(${target} PRIVATE ${QVL_WARNING_FLAGS})
  if(QVL_SANITIZE)
    target_compile_options(${target} PRIVATE ${QVL_SANITIZER_FLAGS} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${QVL_SANITIZER_FLAGS})
  endif()
  if(QVL_SANITIZE_THREAD)
    target_compile_options(${target} PRIVATE ${QVL_THREAD_SANITIZER_FLAGS} -fno-omit-frame-pointer)
    target_compile_definitions(${target} PRIVATE QVL_THREAD_SANITIZER)
    target_link_options(${target} PRIVATE ${QVL_THREAD_SANITIZER_FLAGS})
  endif()
endfunction()

# One static library per subsystem folder: every .cpp of the folder (not of
# its subfolders) belongs to it. The arguments name the library of the layer
# beneath (QVL_LAYERS), through which it links every layer below its own.
function(qvl_subsystem_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC qvl_deps ${ARGN})
  if(QVL_SANITIZE)
    target_compile_options(${name} PUBLIC ${QVL_SANITIZER_FLAGS} -fno-omit-frame-pointer)
    target_link_options(${name} PUBLIC ${QVL_SANITIZER_FLAGS})
  endif()
  if(QVL_SANITIZE_THREAD)
    target_compile_options(${name} PUBLIC ${QVL_THREAD_SANITIZER_FLAGS} -fno-omit-frame-pointer)
    target_compile_definitions(${name} PUBLIC QVL_THREAD_SANITIZER)
    target_link_options(${name} PUBLIC ${QVL_THREAD_SANITIZER_FLAGS})
  endif()
  target_compile_options(${name} PRIVATE ${QVL_WARNING_FLAGS})
endfunction()
