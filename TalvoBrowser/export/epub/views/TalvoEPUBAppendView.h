#pragma once
// The append form: the target book's title and the new chapter's name,
// starting as the page title. Append stays off while the name is blank.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "export/epub/TalvoEPUBRequests.h"
#include "export/epub/views/EPUBFormCard.h"
#include "runtime/ScopedConnection.h"

class TalvoEPUBAppendView : public EPUBFormCard {
public:
  TalvoEPUBAppendView(const TalvoEPUBAppendRequest& request, std::function<void(const std::string& chapterName)> append,
                      std::function<void()> dismiss);
  ~TalvoEPUBAppendView() override;

  const foundation::UUID& requestID() const { return shownRequest; }

private:
  void submit();
  void applyTexts();

  foundation::UUID shownRequest;
  std::function<void(const std::string&)> append;
  Gtk::Label book, chapterLabel;
  Gtk::Entry chapterName;
  runtime::ScopedConnection languageChanged;
};
