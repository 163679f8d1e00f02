# The runner's reader of run descriptions (--lammps-script) and the script
# writer behind it, built with libFuzzer and the address and undefined-behaviour
# sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "fuzz_export needs clang (-DCMAKE_CXX_COMPILER=clang++): not built")
  return()
endif()
add_executable(fuzz_export ${CMAKE_CURRENT_SOURCE_DIR}/export.cpp
               ${PROJECT_SOURCE_DIR}/batch/lammps_runfile.cpp
               ${PROJECT_SOURCE_DIR}/batch/lammps_script.cpp
               ${PROJECT_SOURCE_DIR}/batch/sink.cpp
               ${PROJECT_SOURCE_DIR}/core/printable.cpp)
target_include_directories(fuzz_export PRIVATE ${PROJECT_SOURCE_DIR}/batch
                           ${PROJECT_SOURCE_DIR}/core)
target_compile_definitions(fuzz_export PRIVATE ZC_VERSION="${PROJECT_VERSION}")
target_compile_options(fuzz_export PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
target_link_options(fuzz_export PRIVATE -fsanitize=fuzzer,address,undefined)
