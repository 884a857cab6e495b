/*
 * Builds the parts of one window's workspace, wires them together and takes them down in a fixed
 * order. The settings and request parts come before the tabs and get callbacks that look the tabs
 * up at call time, while the tabs are built last from references to the other six parts. Teardown
 * starts with the tabs and then flushes the library.
 */
#include "workspace/BrowserWorkspace.h"

BrowserWorkspace::BrowserWorkspace(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                                   ledrum::BrowserLibraryStore libraryStore)
    : BrowserWorkspace(std::move(session), std::move(searchBaseURLString), std::move(libraryStore), Options{}) {}

BrowserWorkspace::BrowserWorkspace(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                                   ledrum::BrowserLibraryStore libraryStore, Options options) {
  auto dataStorePolicy =
      options.dataStorePolicy ? options.dataStorePolicy : std::make_shared<sorvane::WebsiteDataStorePolicy>();
  // The library and the tabs must share one policy object, so it is copied here and moved only
  // into its last user, the tabs.
  library_ = std::make_unique<WorkspaceLibrary>(std::move(libraryStore), dataStorePolicy);
  search_ = std::make_unique<WorkspaceSearch>();
  contentBlocking_ = std::make_unique<WorkspaceContentBlocking>(options.http, pagesView());
  siteSettings_ = std::make_unique<WorkspaceSiteSettings>(pagesView());
  userScripts_ = std::make_unique<WorkspaceUserScripts>(
      WorkspaceUserScripts::Options{options.http, options.userScriptDownloadTimeout}, pagesView());
  requests_ = std::make_unique<WorkspacePageRequests>(pagesView());
  tabs_ =
      std::make_unique<WorkspaceTabs>(std::move(session), std::move(searchBaseURLString), std::move(dataStorePolicy),
                                      WorkspaceTabs::Parts{.library = *library_,
                                                           .search = *search_,
                                                           .contentBlocking = *contentBlocking_,
                                                           .siteSettings = *siteSettings_,
                                                           .userScripts = *userScripts_,
                                                           .requests = *requests_});
}

BrowserWorkspace::~BrowserWorkspace() {
  // The pages go first: their handlers see the workspace gone.
  tabs_.reset();
  // Comes after the tabs are destroyed, so a library change made during their teardown is not left
  // out of the flush.
  library_->flush();
}

WorkspacePages BrowserWorkspace::pagesView() {
  // The parts die with the workspace, so they may hold it plainly; before the
  // tabs exist, and after they go, there are no pages.
  return WorkspacePages{
      .forEach =
          [this](const WorkspacePages::Visitor& visit) {
            // reset() nulls tabs_ before it destroys the tabs, so a visit asked for during
            // teardown finds no pages.
            if (tabs_) tabs_->forEachPage(visit);
          },
      .selectedTab = [this]() -> std::optional<ostrel::BrowserTab> {
        return tabs_ ? tabs_->selectedTab() : std::nullopt;
      },
      .page = [this](const foundation::UUID& tabID) -> nembra::WebPageModel* {
        return tabs_ ? tabs_->page(tabID) : nullptr;
      },
  };
}
