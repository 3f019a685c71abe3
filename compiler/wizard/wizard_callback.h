// The wizard's edge with GTK: every signal, action and idle callback of the
// wizard and its dialogs is connected through WizardCallback, so that an
// exception from the code behind it (the project file, the scan, a build)
// never unwinds into GTK, which would end the program and lose the author's
// unsaved project. It ends as a message box instead, and the wizard stays
// where it was.
#pragma once

#include <glib-object.h>

#include <string>

#include "common/platform/catch_at_edge.h"

namespace qb {

// Shows what stopped the action, with the error icon. Never throws.
void ReportInWizard(const std::string& what);

// The callback that runs Fn at the wizard's edge, for g_signal_connect and
// GActionEntry: WizardCallback<&CMyPage::ClickedCb>().
template <auto Fn>
GCallback WizardCallback() {
  return G_CALLBACK((EdgeCallback<Fn, &ReportInWizard>::Call));
}

// A callback that calls the member function Method of the object it is
// connected with (g_signal_connect_swapped).
template <typename Object, void (Object::*Method)()>
void Call(Object* self) {
  (self->*Method)();
}

// Connects signal of instance to self's Method, at the wizard's edge:
// ConnectToMethod<CMyPage, &CMyPage::PressBrowse>(button, "clicked", this).
template <typename Object, void (Object::*Method)()>
gulong ConnectToMethod(gpointer instance, const char* signal, Object* self) {
  GCallback callback = WizardCallback<&Call<Object, Method>>();
  return g_signal_connect_swapped(instance, signal, callback, self);
}

}  // namespace qb
