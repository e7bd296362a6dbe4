# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the translation template: cmake -DXGETTEXT=... -DSOURCE_DIR=... -DMETAINFO_ITS=...
#   -DVERSION=... -DOUTPUT=... -P makepot.cmake
# The files are named relative to SOURCE_DIR, so the template's references are the
# same in every checkout. OUTPUT is replaced only when more than its date changed.
file(STRINGS ${SOURCE_DIR}/po/POTFILES.in sources REGEX "^[^#]")
set(code)
foreach(f ${sources})
  if(f MATCHES "\\.(cc|h)$")
    list(APPEND code ${f})
  endif()
endforeach()
set(fresh ${OUTPUT}.new)
# Every run writes the header again, so each one names the package. References name
# the file without its line: a change elsewhere in a file leaves the template as it is.
set(header --add-location=file --package-name=Pellion --package-version=${VERSION} --msgid-bugs-address=pellion@example.org
           "--copyright-holder=Pellion developers")
execute_process(
  COMMAND ${XGETTEXT} --force-po --from-code=UTF-8 --language=C++ --add-comments=TRANSLATORS:
          --keyword=_ --keyword=N_ --keyword=C_:1c,2 --keyword=NC_:1c,2 --keyword=ngettext:1,2
          ${header} -o ${fresh} ${code}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the sources")
endif()
execute_process(
  COMMAND ${XGETTEXT} --join-existing ${header} --language=Desktop -o ${fresh} resources/pellion.desktop
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the desktop entry")
endif()
execute_process(
  COMMAND ${XGETTEXT} --join-existing ${header} --its=${METAINFO_ITS} -o ${fresh} packaging/pellion.metainfo.xml.in
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the metainfo file")
endif()

function(without_date path out)
  file(READ ${path} text)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
if(EXISTS ${OUTPUT})
  without_date(${OUTPUT} old)
  without_date(${fresh} new)
  if(old STREQUAL new)
    file(REMOVE ${fresh})
    return()
  endif()
endif()
file(RENAME ${fresh} ${OUTPUT})
