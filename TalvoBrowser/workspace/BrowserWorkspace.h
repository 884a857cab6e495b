#pragma once
// The model of one browser window, as the parts it owns: its tabs and their
// pages, the requests those pages make, the bookmark and history library, the
// search engine choice, and the settings pushed into every page (content
// blocking, user scripts, site settings). Main thread only. Each part
// announces its own changes; the settings parts reach the pages only through
// WorkspacePages. A screen is given the parts it uses.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Sorvane/WebsiteDataStorePolicy.h"
#include "browser-model/BrowserSession.h"
#include "ledrum/BrowserLibraryStore.h"
#include "runtime/HttpClient.h"
#include "workspace/WorkspaceContentBlocking.h"
#include "workspace/WorkspaceLibrary.h"
#include "workspace/WorkspacePageRequests.h"
#include "workspace/WorkspaceSearch.h"
#include "workspace/WorkspaceSiteSettings.h"
#include "workspace/WorkspaceTabs.h"
#include "workspace/WorkspaceUserScripts.h"

class BrowserWorkspace {
public:
  struct Options {
    // Filter-list downloads (tests trust their loopback server through this).
    runtime::HttpClient::Options http;
    // The window's data-store policy; none: a new one.
    std::shared_ptr<sorvane::WebsiteDataStorePolicy> dataStorePolicy;
    // The whole exchange of a user-script download.
    std::chrono::milliseconds userScriptDownloadTimeout = std::chrono::seconds(60);
  };

  BrowserWorkspace(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                   ledrum::BrowserLibraryStore libraryStore);
  BrowserWorkspace(std::optional<ostrel::BrowserSession> session, std::string searchBaseURLString,
                   ledrum::BrowserLibraryStore libraryStore, Options options);
  ~BrowserWorkspace();
  BrowserWorkspace(const BrowserWorkspace&) = delete;
  BrowserWorkspace& operator=(const BrowserWorkspace&) = delete;

  WorkspaceTabs& tabs() { return *tabs_; }
  const WorkspaceTabs& tabs() const { return *tabs_; }
  WorkspacePageRequests& requests() { return *requests_; }
  const WorkspacePageRequests& requests() const { return *requests_; }
  WorkspaceLibrary& library() { return *library_; }
  const WorkspaceLibrary& library() const { return *library_; }
  WorkspaceSearch& search() { return *search_; }
  const WorkspaceSearch& search() const { return *search_; }
  WorkspaceContentBlocking& contentBlocking() { return *contentBlocking_; }
  const WorkspaceContentBlocking& contentBlocking() const { return *contentBlocking_; }
  WorkspaceSiteSettings& siteSettings() { return *siteSettings_; }
  const WorkspaceSiteSettings& siteSettings() const { return *siteSettings_; }
  WorkspaceUserScripts& userScripts() { return *userScripts_; }
  const WorkspaceUserScripts& userScripts() const { return *userScripts_; }

private:
  // The narrow view of the pages the settings and request parts are given.
  WorkspacePages pagesView();

  std::unique_ptr<WorkspaceLibrary> library_;
  std::unique_ptr<WorkspaceSearch> search_;
  std::unique_ptr<WorkspaceContentBlocking> contentBlocking_;
  std::unique_ptr<WorkspaceSiteSettings> siteSettings_;
  std::unique_ptr<WorkspaceUserScripts> userScripts_;
  std::unique_ptr<WorkspacePageRequests> requests_;
  // Last: its pages' handlers reach every other part.
  std::unique_ptr<WorkspaceTabs> tabs_;
};
