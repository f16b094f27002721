# libFuzzer targets (fuzz/), built with clang in a build folder of their own:
#   CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DQVL_FUZZ=ON
# Every library is instrumented for coverage and AddressSanitizer; each target
# links libFuzzer's main. With QVL_SANITIZE as well, one build serves the
# sanitizer build of the tests and the fuzz targets (CI builds it so). With QVL_FUZZ_COVERAGE the code is instrumented for
# clang's source-based coverage instead of AddressSanitizer, to see which
# functions the seeds reach (scripts/fuzz-reach.sh).
option(QVL_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
option(QVL_FUZZ_COVERAGE "With QVL_FUZZ: source-based coverage instead of AddressSanitizer" OFF)

if(QVL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QVL_FUZZ needs clang (CC=clang-14 CXX=clang++-14)")
  endif()
  if(QVL_FUZZ_COVERAGE)
    add_compile_options(-fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping)
    add_link_options(-fprofile-instr-generate)
  else()
    add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address)
  endif()
  add_custom_target(fuzz_targets)
endif()

# One fuzz target: fuzz/<name>.cpp defines LLVMFuzzerTestOneInput; its seed
# corpus is fuzz/corpus/<name>/. Further arguments are the libraries it calls.
function(qvl_fuzz_target name)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE qvl_fuzz_environment ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})
endfunction()
