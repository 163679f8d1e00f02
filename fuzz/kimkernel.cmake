# The KIM model's kernel (kim/), with its own sources, built with libFuzzer and
# the address and undefined-behaviour sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "fuzz_kimkernel needs clang (-DCMAKE_CXX_COMPILER=clang++): not built")
  return()
endif()
add_executable(fuzz_kimkernel ${CMAKE_CURRENT_SOURCE_DIR}/kimkernel.cpp ${ZC_KIM_KERNEL_SOURCES})
target_include_directories(fuzz_kimkernel PRIVATE ${PROJECT_SOURCE_DIR}/kim)
target_link_libraries(fuzz_kimkernel PRIVATE zc_common)
target_include_directories(fuzz_kimkernel PRIVATE ${PROJECT_SOURCE_DIR}/core)
target_compile_definitions(fuzz_kimkernel PRIVATE ZC_DOUBLE_PI)
target_compile_options(fuzz_kimkernel PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
target_link_options(fuzz_kimkernel PRIVATE -fsanitize=fuzzer,address,undefined)
