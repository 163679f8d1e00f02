# The trajectory readers (extended XYZ and LAMMPS dumps) under libFuzzer, with
# the readers themselves instrumented. Seeds: fuzz/trajectory-seeds/.
add_executable(fuzz_trajectory ${CMAKE_CURRENT_LIST_DIR}/trajectory.cpp)
target_link_libraries(fuzz_trajectory PRIVATE zc_frames)
target_compile_options(zc_frames PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_compile_options(fuzz_trajectory PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_trajectory PRIVATE -fsanitize=fuzzer,address,undefined)
