# cmake -DENTRY=<source .desktop> -DSTRINGS=<strings folder> -DOUTPUT=<file> -P TalvoDesktopEntry.cmake
# Writes the desktop entry with its names and comments in every language of the
# string tables: after each line listed below, one Key[locale]= line per
# language that has the text.
set(translated_lines
  "Desktop Entry|Name|app.name"
  "Desktop Entry|GenericName|desktop.genericName"
  "Desktop Entry|Comment|desktop.comment"
  "Desktop Action new-window|Name|menu.newWindow"
  "Desktop Action new-private-window|Name|desktop.newPrivateWindow")

# Language tags of the tables as desktop-entry locales: zh-Hans is zh_CN, pt-BR is pt_BR.
function(desktop_locale tag out)
  if(tag STREQUAL "zh-Hans")
    set(${out} "zh_CN" PARENT_SCOPE)
  elseif(tag STREQUAL "zh-Hant")
    set(${out} "zh_TW" PARENT_SCOPE)
  else()
    string(REPLACE "-" "_" locale "${tag}")
    set(${out} "${locale}" PARENT_SCOPE)
  endif()
endfunction()

function(table_text language key out)
  set(${out} "" PARENT_SCOPE)
  file(GLOB tables "${STRINGS}/${language}/*.json")
  foreach(table ${tables})
    file(READ "${table}" json)
    string(JSON text ERROR_VARIABLE missing GET "${json}" "${key}")
    if(NOT missing)
      set(${out} "${text}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

file(GLOB language_dirs LIST_DIRECTORIES true RELATIVE "${STRINGS}" "${STRINGS}/*")
list(SORT language_dirs)
list(REMOVE_ITEM language_dirs en)

file(STRINGS "${ENTRY}" lines ENCODING UTF-8)
set(result "")
set(group "")
foreach(line IN LISTS lines)
  string(APPEND result "${line}\n")
  if(line MATCHES "^\\[(.*)\\]$")
    set(group "${CMAKE_MATCH_1}")
    continue()
  endif()
  foreach(row ${translated_lines})
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 row_group)
    list(GET fields 1 row_key)
    list(GET fields 2 string_key)
    if(NOT group STREQUAL row_group OR NOT line MATCHES "^${row_key}=")
      continue()
    endif()
    foreach(language ${language_dirs})
      if(NOT IS_DIRECTORY "${STRINGS}/${language}")
        continue()
      endif()
      table_text("${language}" "${string_key}" text)
      if(text STREQUAL "")
        continue()
      endif()
      desktop_locale("${language}" locale)
      string(APPEND result "${row_key}[${locale}]=${text}\n")
    endforeach()
  endforeach()
endforeach()
file(WRITE "${OUTPUT}.tmp" "${result}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
