# The phrase files built into the program, as the RCDATA resource "LANGS":
# every .txt here becomes one block opened by "@file NAME", with CRLF line
# ends and the maker's host filled in. resources/zorvane.rc takes the result
# from the build tree; the i18n tests link the same resource script, so they
# check exactly the data the program carries.
file(GLOB zv_lang_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.txt)
list(SORT zv_lang_files)
# Editing a phrase file configures again, which rebuilds the data.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zv_lang_files})
set(zv_langs "")
foreach(path ${zv_lang_files})
  get_filename_component(block ${path} NAME_WLE)
  file(READ ${path} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "@MAKER_HOST@" "${ZV_MAKER_HOST}" text "${text}")
  if(NOT text MATCHES "\n$")
    string(APPEND text "\n")
  endif()
  string(REPLACE "\n" "\r\n" text "${text}")
  string(APPEND zv_langs "@file ${block}\r\n${text}")
endforeach()

set(ZV_LANGS_DIR ${CMAKE_BINARY_DIR}/lang)
file(WRITE ${ZV_LANGS_DIR}/langs.bin.new "${zv_langs}")
# Only a real change touches the file, so configuring again rebuilds nothing.
configure_file(${ZV_LANGS_DIR}/langs.bin.new ${ZV_LANGS_DIR}/langs.bin COPYONLY)

# windres looks the data file up in its include path.
set(zv_rc ${CMAKE_SOURCE_DIR}/resources/zorvane.rc)
target_include_directories(Zorvane PRIVATE $<$<COMPILE_LANGUAGE:RC>:${ZV_LANGS_DIR}>)
set_source_files_properties(${zv_rc} PROPERTIES OBJECT_DEPENDS ${ZV_LANGS_DIR}/langs.bin)
if(TARGET zv_i18n_tests)
  target_sources(zv_i18n_tests PRIVATE ${zv_rc})
  target_include_directories(zv_i18n_tests PRIVATE $<$<COMPILE_LANGUAGE:RC>:${ZV_LANGS_DIR}>)
  set_source_files_properties(${zv_rc} DIRECTORY ${CMAKE_SOURCE_DIR}/tests
                              PROPERTIES OBJECT_DEPENDS ${ZV_LANGS_DIR}/langs.bin)
endif()
