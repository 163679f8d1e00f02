# The model-file readers and the first frame steps, from the core's own
# sources but for the refusal, which the target replaces by one that unwinds.
file(GLOB ZC_FUZZ_CORE CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/*.cpp)
list(FILTER ZC_FUZZ_CORE EXCLUDE REGEX "/fail\\.cpp$")
add_executable(fuzz_modelfiles ${CMAKE_CURRENT_LIST_DIR}/modelfiles.cpp ${ZC_FUZZ_CORE})
target_include_directories(fuzz_modelfiles PRIVATE ${PROJECT_SOURCE_DIR}/core)
target_link_libraries(fuzz_modelfiles PRIVATE zc_common)
target_compile_options(fuzz_modelfiles PRIVATE -fsanitize=fuzzer,address,undefined
                       -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(fuzz_modelfiles PRIVATE -fsanitize=fuzzer,address,undefined)
