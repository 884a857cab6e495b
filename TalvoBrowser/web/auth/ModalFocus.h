#pragma once
// Base for a modal view's GType: Tab and Shift+Tab past either end wrap
// around inside the view instead of moving on to what lies below it.
// List it before the gtkmm widget base, after Glib::ObjectBase("<TypeName>").
#include <glibmm/extraclassinit.h>

class ModalFocus : public Glib::ExtraClassInit {
public:
  ModalFocus();
};
