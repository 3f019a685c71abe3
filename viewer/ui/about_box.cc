#include "viewer/ui/about_box.h"

#include <glib.h>

#include <cstdio>

#include "viewer/ui/viewer_resources.h"

namespace qb {

namespace {

void SetLabel(GtkBuilder* builder, const char* id, const std::string& text) {
  GtkWidget* label = GTK_WIDGET(BuilderObject(builder, id));
  gtk_label_set_text(GTK_LABEL(label), text.c_str());
  gtk_widget_set_visible(label, !text.empty());
}

std::unique_ptr<CLinkLabel> AddLink(GtkBuilder* builder, const char* boxId, const std::string& text,
                                    const std::string& target) {
  auto link = std::make_unique<CLinkLabel>(text, target);
  GtkWidget* box = GTK_WIDGET(BuilderObject(builder, boxId));
  gtk_container_add(GTK_CONTAINER(box), link->Widget());
  gtk_widget_set_visible(box, !text.empty());
  return link;
}

}  // namespace

CAboutBox::CAboutBox(GtkWindow* parent, const CEBookApp& app, const std::string& makerHomePage)
    : builder(ViewerBuilder("/org/quillbind/viewer/about_box.ui")) {
  dialog = GTK_DIALOG(BuilderObject(builder.get(), "about_box"));
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  if (parent != nullptr) {
    gtk_window_set_icon(GTK_WINDOW(dialog), gtk_window_get_icon(parent));
  }
  SetLabel(builder.get(), "label_title", app.title);
  SetLabel(builder.get(), "label_author", app.author);
  SetLabel(builder.get(), "label_copyright", app.copyright);
  SetLabel(builder.get(), "label_about_text", app.aboutText);
  urlLink = AddLink(builder.get(), "link_url", app.url, app.url);
  emailLink = AddLink(builder.get(), "link_email", app.email,
                      app.email.empty() ? std::string() : "mailto:" + app.email);
  makerLink = AddLink(builder.get(), "link_maker", makerHomePage, makerHomePage);
  uint64_t buildTime =
      (static_cast<uint64_t>(app.settings.buildTimeHigh) << 32) | app.settings.buildTimeLow;
  SetLabel(builder.get(), "label_created", CreatedWithText(buildTime));
}

CAboutBox::~CAboutBox() {
  // The links' widgets go with the dialog; the links themselves after it.
  if (dialog != nullptr) gtk_widget_destroy(GTK_WIDGET(dialog));
}

void CAboutBox::Run() {
  gtk_dialog_run(dialog);
  gtk_widget_hide(GTK_WIDGET(dialog));
}

std::string CAboutBox::Text(const char* labelId) const {
  return gtk_label_get_text(GTK_LABEL(BuilderObject(builder.get(), labelId)));
}

}  // namespace qb
