# The program's resident size at the start page, after ten exports through the editor's Export
# command and after the project is closed.
orl_bench(exportmemory SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/exportmemory/ExportMemoryBench.cpp
  DEPS orl_export orl_panel orl_editor orl_uikit orl_recording orl_codec orl_media orl_objects orl_properties
       orl_model orl_foundation orl_platform)
