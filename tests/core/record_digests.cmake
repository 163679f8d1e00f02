# The record's digests printed (record_digests.cpp): built natively with the
# core's tests, and in the Win32 cross-build and the native double-pi build
# that the Wine tests compare (option ZC_RECORD_DIGESTS).
add_executable(record_digests ${CMAKE_CURRENT_LIST_DIR}/record_digests.cpp
               ${CMAKE_CURRENT_LIST_DIR}/digests.cpp ${CMAKE_CURRENT_LIST_DIR}/model.cpp)
target_include_directories(record_digests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(record_digests PRIVATE zc_core)
