#pragma once
// Cards the browsing agent adds below the chat: the page remix card (preview
// with the CSS that Save keeps, Save, Undo and Clear; once saved, Open user
// scripts) and the question before the agent may replace the site's
// JavaScript, which shows the site, exactly where the script would run and
// the whole script. They draw the model and hand every action to it.
#include <gtkmm.h>

#include <string>

#include "ai/center/TalvoAICenterModel.h"

class TalvoAIRemixCard : public Gtk::Box {
public:
  explicit TalvoAIRemixCard(TalvoAICenterModel& model);
  // Shows the model's preview; hidden without one.
  void refresh();


private:
  TalvoAICenterModel& model;
  Gtk::Label title, summary, note, status, cssTitle;
  Gtk::ScrolledWindow cssScroller;
  Gtk::TextView css;
  Gtk::Box actions{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Button save, undo, clear, openScripts;
};

class TalvoAISiteScriptCard : public Gtk::Box {
public:
  explicit TalvoAISiteScriptCard(TalvoAICenterModel& model);
  void refresh();

  std::string shownScript() const { return script.get_buffer()->get_text(); }
  // Decline: where the focus goes when the question comes.
  Gtk::Widget& safeAnswer() { return decline; }

private:
  TalvoAICenterModel& model;
  Gtk::Label title, message, scope, warning;
  Gtk::ScrolledWindow scriptScroller;
  Gtk::TextView script;
  Gtk::Box buttons{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Button allow, decline;
};

// The question before a change the agent chose after it read another site's
// page: which site it read, what it would do (the CSS, or the whole address).
class TalvoAIAgentActionCard : public Gtk::Box {
public:
  explicit TalvoAIAgentActionCard(TalvoAICenterModel& model);
  void refresh();
  // Decline: where the focus goes when the question comes.
  Gtk::Widget& safeAnswer() { return decline; }

private:
  TalvoAICenterModel& model;
  Gtk::Label title, message;
  Gtk::ScrolledWindow detailScroller;
  Gtk::TextView detail;
  Gtk::Box buttons{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Button allow, decline;
};

void installTalvoAIAgentCardStyle();
