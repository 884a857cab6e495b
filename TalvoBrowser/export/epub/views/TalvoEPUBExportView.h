#pragma once
// The new-book form: the book's name and its first chapter's name, both
// starting as the page title, and the page's address. Save stays off while
// either name is blank; names are handed over exactly as typed.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "export/epub/TalvoEPUBRequests.h"
#include "export/epub/views/EPUBFormCard.h"
#include "runtime/ScopedConnection.h"

class TalvoEPUBExportView : public EPUBFormCard {
public:
  TalvoEPUBExportView(const TalvoEPUBExportRequest& request,
                      std::function<void(const std::string& bookName, const std::string& chapterName)> save,
                      std::function<void()> dismiss);
  ~TalvoEPUBExportView() override;

  const foundation::UUID& requestID() const { return shownRequest; }

private:
  bool namesAreValid() const;
  void refreshSave();
  void submit();
  void applyTexts();

  foundation::UUID shownRequest;
  std::function<void(const std::string&, const std::string&)> save;
  Gtk::Label bookLabel, chapterLabel, source;
  Gtk::Entry bookName, chapterName;
  runtime::ScopedConnection languageChanged;
};
