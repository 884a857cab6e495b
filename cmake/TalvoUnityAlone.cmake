# Sources compiled on their own in unity builds: each has a file-local name
# (a constant, a helper, a fixture) that another file of its target also
# defines. Listed as target and source path; giving the name a file-specific
# spelling removes a line here.
set(talvo_unity_alone
  AIAgentTests tests/aiagent/AIAgentSessionTests.cpp
  ContentBlockingScreenTests tests/contentblocking/SubscriptionScreenTests.cpp
  ContentBlockingTests tests/contentblocking/ScopedSettingsTests.cpp
  ContentBlockingTests tests/contentblocking/SubscriptionDownloadTests.cpp
  DownloadManagerTests tests/downloads/DownloadPauseTests.cpp
  DownloadManagerTests tests/downloads/DownloadRetryTests.cpp
  EmulatorTests tests/emulator/EmulatorGameTests.cpp
  HomeFaviconTests tests/home/HomeFaviconStoreTests.cpp
  HomeShortcutTests tests/home/HomeShortcutCatalogTests.cpp
  HomeSponsoredTests tests/home/HomeSponsoredStoreTests.cpp
  HomeViewTests tests/home/HomeSponsoredViewTests.cpp
  Nembra platform/nembra/WebControllerPageMessage.cpp
  OstrelTests tests/browser-model/BrowserDownloadRecordTests.cpp
  OstrelTests tests/browser-model/InternationalAddressTests.cpp
  ReaderArchiveTests tests/reader/RarArchiveTests.cpp
  ReaderChaptersTests tests/reader/ChapterDetectorTests.cpp
  ReaderEPUBTests tests/reader/EPUBDocumentTests.cpp
  ReaderFindTests tests/reader-find/FindControllerTests.cpp
  ReaderLoadingTests tests/reader/ProgressiveLoaderTests.cpp
  ReaderSurfacesTests tests/reader-surfaces/AutoPagingSessionTests.cpp
  ReaderSurfacesTests tests/reader-surfaces/ReaderScreenSurfacesTests.cpp
  SiteSettingsTests tests/sitesettings/SiteKeyTests.cpp
  TalvoRuntime platform/runtime/SecretStore.cpp
  UserScriptTests tests/userscripts/UserScriptScopeTests.cpp
  VirtualControllerEditingTests tests/controller/VirtualControllerPlacementTests.cpp
  VirtualControllerOverlayTests tests/controller/VirtualControllerWebRoadTests.cpp
  WebContextMenuTests tests/contextmenu/WebContextMenuViewTests.cpp
  WindowRootViewTests tests/window/AdBlockSheetTests.cpp
  WindowRootViewTests tests/window/UserScriptManagerTests.cpp
  if(TARGET ${target})
  talvo_ai TalvoBrowser/ai/TalvoAICredentialStore.cpp
  talvo_ai TalvoBrowser/ai/TalvoAIWireFormat.cpp
  talvo_ai TalvoBrowser/ai/center/TalvoAICenterModel.cpp
  talvo_ai_tasks TalvoBrowser/ai/tasks/TalvoCustomTaskInputView.cpp
  talvo_ai_tasks TalvoBrowser/ai/tasks/TalvoTaskMenuView.cpp
  talvo_chrome_commands TalvoBrowser/chrome/commands/DesktopWindowKeyCommands.cpp
  talvo_contentblocking_ui TalvoBrowser/contentblocking/screen/AdBlockNewSubscriptionPage.cpp
  talvo_contentblocking_ui TalvoBrowser/contentblocking/screen/AdBlockSettingsPage.cpp
  talvo_contentblocking_ui TalvoBrowser/contentblocking/screen/AdBlockSubscriptionRow.cpp
  talvo_contentblocking_ui TalvoBrowser/contentblocking/screen/AdBlockSubscriptionsPage.cpp
  talvo_controller TalvoBrowser/controller/ControllerPlacement.cpp
  talvo_controller TalvoBrowser/controller/ControllerProfile.cpp
  talvo_epub TalvoBrowser/export/epub/TalvoEPUBWriter.cpp
  talvo_epub_ui TalvoBrowser/export/epub/views/TalvoEPUBExportProgressView.cpp
  talvo_epub_ui TalvoBrowser/export/epub/views/TalvoEPUBOperationView.cpp
  talvo_export_ui TalvoBrowser/export/PagePDFCapture.cpp
  talvo_gameplayer TalvoBrowser/gameplayer/EmulatorPlayerView.cpp
  talvo_home TalvoBrowser/home/HomeSponsoredShortcutPolicy.cpp
  talvo_home TalvoBrowser/home/HomeSponsoredShortcutStore.cpp
  talvo_home TalvoBrowser/home/HomeSponsoredText.cpp
  talvo_home_views TalvoBrowser/home/TalvoHomeSettingsView.cpp
  talvo_panels_ui TalvoBrowser/panels/TalvoH5SpeedView.cpp
  talvo_panels_ui TalvoBrowser/panels/TalvoOrientationView.cpp
  talvo_panels_ui TalvoBrowser/panels/fullscreen/FullscreenControlsStyle.cpp
  talvo_readaloud TalvoBrowser/readaloud/nowplaying/MprisNowPlayingService.cpp
  talvo_readaloud_views TalvoBrowser/readaloud/views/TalvoReaderTTSFloatingControl.cpp
  talvo_reader TalvoBrowser/reader/chapters/ChapterDetection.cpp
  talvo_reader TalvoBrowser/reader/chapters/LineClassification.cpp
  talvo_reader TalvoBrowser/reader/chapters/ReaderChapterIndexCache.cpp
  talvo_reader TalvoBrowser/reader/chapters/ReaderGutenbergTrimmer.cpp
  talvo_reader TalvoBrowser/reader/formats/DocumentAssembly.cpp
  talvo_reader TalvoBrowser/reader/formats/ZipTextArchive.cpp
  talvo_reader_bookshelf_ui TalvoBrowser/reader/bookshelf/views/ReaderBookshelfCard.cpp
  talvo_reader_bookshelf_ui TalvoBrowser/reader/bookshelf/views/ReaderBookshelfGrid.cpp
  talvo_reader_bookshelf_ui TalvoBrowser/reader/bookshelf/views/ReaderHomeBookshelfView.cpp
  talvo_reader_chrome_panels TalvoBrowser/reader/chrome/panels/ReaderBackgroundPickerPanel.cpp
  talvo_reader_chrome_panels TalvoBrowser/reader/chrome/panels/ReaderSettingsSheets.cpp
  talvo_reader_layout TalvoBrowser/reader/layout/ReaderPagination.cpp
  talvo_reader_library TalvoBrowser/reader/library/ReaderLibraryFiles.cpp
  talvo_reader_look TalvoBrowser/reader/screen/ReaderBackgroundTexture.cpp
  talvo_reader_surfaces TalvoBrowser/reader/surfaces/ReaderAutoPageCoverProgress.cpp
  talvo_reader_textreader TalvoBrowser/reader/textreader/TextReaderActions.cpp
  talvo_reader_textreader TalvoBrowser/reader/textreader/TextReaderSurfaces.cpp
  talvo_sitesettings TalvoBrowser/sitesettings/WebCustomFontStore.cpp
  talvo_sitesettings_panels TalvoBrowser/sitesettings/panels/TalvoSiteControlsView.cpp
  talvo_sitesettings_panels TalvoBrowser/sitesettings/panels/TalvoUserAgentView.cpp
  talvo_sitesettings_panels TalvoBrowser/sitesettings/panels/TalvoWebFontView.cpp
  talvo_translation TalvoBrowser/translation/WebTranslationClient.cpp
  talvo_translation_ui TalvoBrowser/translation/panels/TalvoParagraphTranslationLanguageView.cpp
  talvo_userscripts_ui TalvoBrowser/userscripts/views/TalvoScriptsEditorScreens.cpp
  talvo_userscripts_ui TalvoBrowser/userscripts/views/TalvoScriptsListScreens.cpp
  talvo_virtualcontroller TalvoBrowser/virtualcontroller/VirtualControllerSessionModel.cpp
  talvo_virtualcontroller_settings TalvoBrowser/virtualcontroller/settings/VirtualControllerKeyPicker.cpp
  talvo_virtualcontroller_settings TalvoBrowser/virtualcontroller/settings/VirtualControllerMappingsPage.cpp
  talvo_virtualcontroller_settings TalvoBrowser/virtualcontroller/settings/VirtualControllerProfilesPage.cpp
  talvo_virtualcontroller_settings TalvoBrowser/virtualcontroller/settings/VirtualControllerSettingsView.cpp
)
while(talvo_unity_alone)
  list(POP_FRONT talvo_unity_alone target source)
  if(TARGET ${target})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${source} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endwhile()
