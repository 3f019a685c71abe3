/*
 * Fills the About box from the book's data. Each text goes into its label from the about_box.ui
 * resource, and each address becomes a link label added to its box. A text that is empty hides its
 * widget.
 */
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

// The link object is returned so that the box keeps it alive for as long as its widget is shown.
// Empty text hides the whole holder box.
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
    : box(ViewerBuilder("/org/quillbind/viewer/about_box.ui"), "about_box", parent) {
  GtkBuilder* builder = box.Builder();
  SetLabel(builder, "label_title", app.title);
  SetLabel(builder, "label_author", app.author);
  SetLabel(builder, "label_copyright", app.copyright);
  SetLabel(builder, "label_about_text", app.aboutText);
  urlLink = AddLink(builder, "link_url", app.url, app.url);
  // Only a non-empty address gets the "mailto:" prefix, so an empty address gives an empty target.
  emailLink = AddLink(builder, "link_email", app.email,
                      app.email.empty() ? std::string() : "mailto:" + app.email);
  makerLink = AddLink(builder, "link_maker", makerHomePage, makerHomePage);
  // The two 32-bit halves are joined with the high half on top: high 1 and low 2 give 0x100000002.
  uint64_t buildTime =
      (static_cast<uint64_t>(app.settings.buildTimeHigh) << 32) | app.settings.buildTimeLow;
  SetLabel(builder, "label_created", CreatedWithText(buildTime));
}

}  // namespace qb
