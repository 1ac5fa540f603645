# The image builders and temporary folders. They need no GoogleTest, so that the demo, the
# benchmark and the fuzzers can include this file too.
include_guard(GLOBAL)

add_library(k4r_image_builders STATIC
    ${CMAKE_CURRENT_LIST_DIR}/data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/images.cpp
    ${CMAKE_CURRENT_LIST_DIR}/temp_folder.cpp)
target_include_directories(k4r_image_builders PUBLIC ${PROJECT_SOURCE_DIR}/tests)
