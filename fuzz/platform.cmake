# The settings store behind the registry stand-in: the store file and its quick part.
orl_fuzz(registry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RegistryFuzz.cpp DEPS orl_platform)
