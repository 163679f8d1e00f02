# The IMD client's message parser (imd/imdwire.cpp): whatever an engine sends,
# built with libFuzzer and the address and undefined-behaviour sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "fuzz_imdmessages needs clang (-DCMAKE_CXX_COMPILER=clang++): not built")
  return()
endif()
add_executable(fuzz_imdmessages ${CMAKE_CURRENT_SOURCE_DIR}/imdmessages.cpp
               ${PROJECT_SOURCE_DIR}/imd/imdwire.cpp)
target_include_directories(fuzz_imdmessages PRIVATE ${PROJECT_SOURCE_DIR}/imd)
target_compile_options(fuzz_imdmessages PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
target_link_options(fuzz_imdmessages PRIVATE -fsanitize=fuzzer,address,undefined)
