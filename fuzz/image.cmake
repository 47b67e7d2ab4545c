# Still pictures through the image reader.
orl_fuzz(still_pictures SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StillPicturesFuzz.cpp DEPS orl_platform_d2d)
