#pragma once
// Every panel the window can lay over its page, one row each, bottom to top:
// what in the presentation shows it, how it is dismissed and what it does to
// the page beneath. The rules of BrowserPresentationState read this table
// alone; how a panel's view is made lives in its BrowserPanelRegistry row.
#include <span>

#include "window/BrowserPresentationState.h"

// What a shown panel does to the page beneath it.
enum class BrowserPanelBlocking {
  none,  // the page keeps its input
  cover, // the page loses its input; the keys stay where they are when it goes
  panel, // the page loses its input and gets the keys back when the last such panel goes
};

struct BrowserPanelDeclaration {
  BrowserPanel panel;
  bool (*isShown)(const BrowserPresentationState&);
  void (*show)(BrowserPresentationState&);
  // Clears what shows the panel (and what only it uses).
  void (*dismiss)(BrowserPresentationState&);
  BrowserPanelBlocking blocksPage;
};

// Bottom to top: a later row lies above an earlier one.
std::span<const BrowserPanelDeclaration> browserPanelTable();

const BrowserPanelDeclaration* findBrowserPanelDeclaration(BrowserPanel panel);
