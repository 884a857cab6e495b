# Injected into the project's own configure by scripts/fuzz
# (CMAKE_PROJECT_INCLUDE): once every library target is defined, one
# executable per harness of this folder is added, from the sources it feeds
# and the project's libraries by name, so include folders and dependencies
# follow the checkout.
include_guard(GLOBAL)
set(TALVO_OWN_FUZZ_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The common header as text in every C++ file, in place of the precompiled one;
# added here, after the compiler checks, which it would break.
if(TALVO_FUZZ_COMMON_INCLUDE)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${TALVO_FUZZ_COMMON_INCLUDE}>")
endif()

# talvo_own_fuzz_target(<name> [SOURCES <files under TalvoBrowser/ or platform/>] LIBS <targets>)
function(talvo_own_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 harness "" "" "SOURCES;LIBS")
  foreach(lib ${harness_LIBS})
    if(NOT TARGET ${lib})
      message(WARNING "fuzz: ${name} skipped, no target ${lib} in this checkout")
      return()
    endif()
  endforeach()
  set(sources "")
  foreach(source ${harness_SOURCES})
    list(APPEND sources "${CMAKE_SOURCE_DIR}/${source}")
  endforeach()
  add_executable(${name} EXCLUDE_FROM_ALL "${TALVO_OWN_FUZZ_DIR}/${name}.cpp" ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/TalvoBrowser ${CMAKE_SOURCE_DIR}/platform
                                             ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${harness_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # Sources from different areas may share names in their anonymous namespaces.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  set_property(GLOBAL APPEND PROPERTY TALVO_OWN_FUZZERS ${name})
endfunction()

function(talvo_own_fuzz_targets)
  set(text Ostrel TalvoFoundation PkgConfig::GLIB ICU::uc ICU::i18n fmt::fmt)
  talvo_own_fuzz_target(fuzz_ai_stream LIBS talvo_ai)
  talvo_own_fuzz_target(fuzz_ai_agent LIBS talvo_ai)
  talvo_own_fuzz_target(fuzz_ai_agent_stream LIBS talvo_ai)
  talvo_own_fuzz_target(fuzz_translation
    SOURCES TalvoBrowser/translation/WebTranslationReplies.cpp TalvoBrowser/translation/WebTranslationText.cpp
    LIBS TalvoRuntime ${text})
  talvo_own_fuzz_target(fuzz_agent_proxy_request SOURCES TalvoBrowser/ai/agent/TalvoAgentProxyRequest.cpp
    LIBS ${text})
  talvo_own_fuzz_target(fuzz_epub_archive LIBS talvo_epub PkgConfig::LIBZIP PkgConfig::LIBXML2)
  talvo_own_fuzz_target(fuzz_epub_package LIBS talvo_reader_epub PkgConfig::LIBZIP)
  talvo_own_fuzz_target(fuzz_epub_chapter LIBS talvo_reader_epub)
  talvo_own_fuzz_target(fuzz_saved_pages_index SOURCES TalvoBrowser/export/SavedPageRecord.cpp LIBS ${text})
  talvo_own_fuzz_target(fuzz_json_salvage LIBS TalvoFoundation)
  talvo_own_fuzz_target(fuzz_toolbar_actions
    SOURCES TalvoBrowser/chrome/addresstoolbar/TalvoToolbarAction.cpp TalvoBrowser/app/icons/TalvoIconAsset.cpp
    LIBS ${text})
  talvo_own_fuzz_target(fuzz_archive_names LIBS talvo_reader)
  talvo_own_fuzz_target(fuzz_chapter_index_record SOURCES TalvoBrowser/reader/chapters/ReaderChapterIndexRecord.cpp
    LIBS ${text})
  talvo_own_fuzz_target(fuzz_desktop_shortcut SOURCES TalvoBrowser/home/addhome/TalvoDesktopWebShortcutDocument.cpp
    LIBS ${text})
  talvo_own_fuzz_target(fuzz_sponsored_shortcuts
    SOURCES TalvoBrowser/home/HomeSponsoredShortcutPolicy.cpp TalvoBrowser/home/HomeSponsoredResponse.cpp
      TalvoBrowser/home/HomeSponsoredText.cpp TalvoBrowser/home/HomeSponsoredStoreRecords.cpp
      TalvoBrowser/home/HomeShortcutCatalog.cpp TalvoBrowser/home/HomeDefaultShortcuts.cpp
      TalvoBrowser/home/HomeShortcut.cpp
    LIBS TalvoRuntime ${text})
  talvo_own_fuzz_target(fuzz_accept_language SOURCES TalvoBrowser/reader/transfer/ReaderWifiHTTPResponse.cpp
    LIBS talvo_language ${text})
  talvo_own_fuzz_target(fuzz_wifi_upload
    SOURCES TalvoBrowser/reader/transfer/ReaderWifiRequest.cpp TalvoBrowser/reader/transfer/ReaderWifiMultipart.cpp
      TalvoBrowser/reader/transfer/ReaderWifiImportTarget.cpp
    LIBS ${text})
  talvo_own_fuzz_target(fuzz_controller_page_messages SOURCES platform/nembra/WebControllerPageMessage.cpp
    LIBS ${text})
  talvo_own_fuzz_target(fuzz_page_scroll SOURCES platform/nembra/WebPageScrollInfo.cpp LIBS ${text})
  talvo_own_fuzz_target(fuzz_page_script_results SOURCES platform/nembra/WebPageScriptResults.cpp
    LIBS PkgConfig::SIGCPP ${text})
  talvo_own_fuzz_target(fuzz_web_addresses LIBS talvo_home_favicons ${text})
  talvo_own_fuzz_target(fuzz_image_bytes LIBS talvo_image_decoding talvo_home_favicons talvo_web_contextmenu_model talvo_epub ${text})
  talvo_own_fuzz_target(fuzz_epub_export_text LIBS talvo_epub PkgConfig::LIBXML2)
  talvo_own_fuzz_target(fuzz_filter_list_check LIBS talvo_contentblocking)
  talvo_own_fuzz_target(fuzz_book_archives LIBS talvo_reader)
  talvo_own_fuzz_target(fuzz_saved_page_archive SOURCES TalvoBrowser/export/SavedPageArchiveHead.cpp LIBS ${text})
  talvo_own_fuzz_target(fuzz_reader_find SOURCES TalvoBrowser/reader/find/ReaderFindText.cpp LIBS ${text})
  talvo_own_fuzz_target(fuzz_text_decoding LIBS talvo_reader)
  talvo_own_fuzz_target(fuzz_chapter_detection LIBS talvo_reader)
  talvo_own_fuzz_target(fuzz_epub_navigation LIBS talvo_reader_epub)
  talvo_own_fuzz_target(fuzz_grivlo_messages SOURCES platform/grivlo/HelperProtocol.cpp LIBS PkgConfig::GLIB)
  talvo_own_fuzz_target(fuzz_download_ranges SOURCES TalvoBrowser/downloads/model/PartialDownloadMerge.cpp
    LIBS TalvoRuntime ${text})
  talvo_own_fuzz_target(fuzz_download_answer
    SOURCES TalvoBrowser/downloads/model/PartialDownloadMerge.cpp TalvoBrowser/downloads/model/PartialResponseCheck.cpp
    LIBS TalvoRuntime ${text})
  talvo_own_fuzz_target(fuzz_download_names LIBS Ledrum)
  talvo_own_fuzz_target(fuzz_adblock LIBS talvo_contentblocking)
  talvo_own_fuzz_target(fuzz_userscript LIBS talvo_userscripts)
  talvo_own_fuzz_target(fuzz_url LIBS Ostrel TalvoFoundation)
  talvo_own_fuzz_target(fuzz_json_models LIBS Ostrel TalvoFoundation talvo_userscripts talvo_contentblocking talvo_reader)
  talvo_own_fuzz_target(fuzz_reader LIBS talvo_reader)
  talvo_own_fuzz_target(fuzz_rom LIBS talvo_emulator)
  talvo_own_fuzz_target(fuzz_suggestions LIBS talvo_search)
  talvo_own_fuzz_target(fuzz_epub_zip LIBS talvo_reader_epub PkgConfig::LIBZIP)
  talvo_own_fuzz_target(fuzz_address_display LIBS Ostrel ${text})
  talvo_own_fuzz_target(fuzz_qr_grey
    SOURCES TalvoBrowser/web/contextmenu/QRCodeDetection.cpp TalvoBrowser/web/contextmenu/ContextImageDecoding.cpp
    LIBS talvo_image_decoding TalvoRuntime PkgConfig::ZXING ${text})
  talvo_own_fuzz_target(fuzz_agent_tools LIBS talvo_ai)
  talvo_own_fuzz_target(fuzz_grivlo_stream LIBS GrivloProtocol)
  talvo_own_fuzz_target(fuzz_profile_files
    LIBS Ledrum talvo_controller talvo_home talvo_search talvo_reader_library TalvoRuntime ${text})
  talvo_own_fuzz_target(fuzz_incoming_urls SOURCES TalvoBrowser/window/IncomingURLRoute.cpp LIBS ${text})
  talvo_own_fuzz_target(fuzz_reader_bookmarks LIBS talvo_reader_bookshelf)
  talvo_own_fuzz_target(fuzz_epub_requests SOURCES TalvoBrowser/export/epub/TalvoEPUBRequests.cpp
    LIBS talvo_reader_library ${text})
  talvo_own_fuzz_target(fuzz_save_states LIBS talvo_emulator)
  talvo_own_fuzz_target(fuzz_window_scenes SOURCES TalvoBrowser/app/scene/WindowSceneList.cpp LIBS Ledrum ${text})
  talvo_own_fuzz_target(fuzz_ai_store LIBS talvo_ai)
  talvo_own_fuzz_target(fuzz_site_settings LIBS talvo_sitesettings talvo_translation)
  talvo_own_fuzz_target(fuzz_mpris_calls LIBS talvo_readaloud)

  get_property(built GLOBAL PROPERTY TALVO_OWN_FUZZERS)
  add_custom_target(own_fuzzers DEPENDS ${built})
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL talvo_own_fuzz_targets)
