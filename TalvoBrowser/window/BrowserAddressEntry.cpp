#include "window/BrowserAddressEntry.h"

#include "browser-model/InternationalAddress.h"
#include "language/AppLanguage.h"
#include "window/BrowserAddressSuggestions.h"

BrowserAddressEntry::BrowserAddressEntry(BrowserAddressEntryInputs in) : inputs(std::move(in)) {}

BrowserAddressEntry::~BrowserAddressEntry() = default;

void BrowserAddressEntry::setAddressText(std::string text) {
  addressText_ = std::move(text);
  inputs.presentationHost.refreshChrome();
}

void BrowserAddressEntry::syncAddressText() {
  const auto tab = inputs.tabs.selectedTab();
  addressTabID = tab ? std::optional(tab->id) : std::nullopt;
  addressTabURL = tab ? tab->url : std::nullopt;
  if (!tab || !tab->url) return setAddressText({});
  setAddressText(ostrel::displayedAddress(inputs.owner.sourceAddressFor(*tab->url).value_or(tab->url->string())));
}

bool BrowserAddressEntry::putBackShownAddress() {
  const std::string typedText = addressText_;
  syncAddressText();
  if (addressText_ == typedText) return false;
  if (suggestions_) suggestions_->forgetTyped();
  ++focusRequest_;
  inputs.presentationHost.refreshChrome();
  return true;
}

void BrowserAddressEntry::followSelectedTab() {
  // Whoever changed the selection (the overview, a close, a page), the field
  // never shows another tab's address than the page below it.
  const auto tab = inputs.tabs.selectedTab();
  if ((tab ? std::optional(tab->id) : std::nullopt) != addressTabID) return syncAddressText();
  // The page moved on (a link, a redirect, a failed load) while the person was not typing.
  if ((tab ? tab->url : std::nullopt) != addressTabURL && !inputs.presentationHost.presentation().isShowingAddressInput)
    syncAddressText();
}

void BrowserAddressEntry::typed(const std::string& text) {
  addressText_ = text;
  // A text the field may have cut is refused, never searched for or completed.
  suggestions_->typed(text.size() >= cutTextMinimumBytes ? std::string() : text);
}

void BrowserAddressEntry::beginAddressInput() {
  inputs.notices.resetPageScrollTracker();
  inputs.notices.setAddressToolbarHiddenByPageScroll(false);
  inputs.notices.clearInputError();
  syncAddressText();
  ++focusRequest_;
  inputs.presentationHost.updatePresentation(
      [](BrowserPresentationState& state) { state.isShowingAddressInput = true; });
}

void BrowserAddressEntry::dismissAddressInput() {
  inputs.presentationHost.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::searchSettings);
    state.isShowingAddressInput = false;
  });
  syncAddressText();
}

void BrowserAddressEntry::openURLFromReader(const foundation::URL& url) {
  // The book closes before its cover is hidden: hidden, it would still count as open.
  inputs.owner.leaveBook();
  inputs.presentationHost.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::readerPresentation);
    state.hide(BrowserPanel::collection);
  });
  setAddressText(url.string());
  submitAddress();
}

void BrowserAddressEntry::submitAddress() {
  // A cut address would load another page than the one given.
  if (addressText_.size() >= cutTextMinimumBytes) {
    inputs.notices.showInputError(AppLanguage::localized("toolbar.addressTooLong"));
    return;
  }
  // An address typed in an AI tab makes it a page tab again.
  if (const auto tab = inputs.tabs.selectedTab()) inputs.owner.clearAITabContent(tab->id);
  auto result = inputs.tabs.submitAddress(addressText_);
  if (!result) {
    inputs.notices.showInputError(result.error() == ostrel::BrowserInputError::emptyInput ? emptyInputMessage
                                                                                          : unopenableAddressMessage);
    return;
  }
  inputs.notices.clearInputError();
  inputs.owner.leaveBook();
  inputs.presentationHost.updatePresentation([](BrowserPresentationState& state) {
    state.isShowingAddressInput = false;
    state.hide(BrowserPanel::homeBookshelf);
  });
  inputs.owner.refreshPageArea();
  syncAddressText();
}

void BrowserAddressEntry::prepareNewTabInput() {
  inputs.presentationHost.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::homeBookshelf);
    state.hide(BrowserPanel::tabs);
  });
  setAddressText("");
  inputs.notices.clearInputError();
  // At once, not on a later turn: the keys typed right after Ctrl+T are
  // already queued behind it and must all reach the field.
  beginAddressInput();
}

void BrowserAddressEntry::prepareAITab() {
  setAddressText("");
  inputs.notices.clearInputError();
  inputs.presentationHost.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::tabs); });
}

void BrowserAddressEntry::makeSuggestions(Gtk::Overlay& overlay, Gtk::Widget& anchor, Gtk::Entry& field) {
  suggestions_ = std::make_unique<BrowserAddressSuggestions>(BrowserAddressSuggestionsInputs{
      .library = inputs.library,
      .search = inputs.search,
      .overlay = overlay,
      .anchor = anchor,
      .field = field,
      .submit =
          [this](const std::string& text) {
            setAddressText(text);
            submitAddress();
          },
      .cancel = [this] { dismissAddressInput(); },
  });
}

void BrowserAddressEntry::refreshSuggestions(bool isPrivate) {
  if (suggestions_) suggestions_->update(isShowingAddressInput(), isPrivate);
}

void BrowserAddressEntry::releaseSuggestions() { suggestions_.reset(); }
