# Outside text into the exported page's scripts, link targets and the new-version label.
orl_fuzz(html_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HtmlTextFuzz.cpp DEPS orl_foundation)
# The update check's reply: decoded, kept and read back.
orl_fuzz(update_reply SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UpdateReplyFuzz.cpp DEPS orl_foundation)
