# The XML document and the object element reader.
orl_fuzz(object_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ObjectXmlFuzz.cpp DEPS orl_objects)
