#include "kabuk/host/linux/missing_engine_dialog.hpp"

#include <gtk/gtk.h>

#include <string>

#include "kabuk/host/linux/gobject_ptr.hpp"

namespace kabuk::host {
namespace {

// A click on the link opens it with the default handler; the dialog stays open.
gboolean on_activate_link(GtkLabel*, const gchar* uri, gpointer) {
    g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    return TRUE;
}

}  // namespace

void show_missing_engine_dialog() {
    // No owner window: the dialog is not tied to the main window behind it.
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Error");
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);

    GCharPtr link{g_markup_printf_escaped("<a href=\"%s\">%s</a>", engine_vendor_page, engine_vendor_page)};
    const std::string markup = std::string{"Could not find the WebKitGTK Runtime.\n\n"} +
                               "Make sure it is installed or download it from " + link.get() +
                               "\n\nYou may have it installed on another user account, but it is not "
                               "available for this one.\n";
    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(text), markup.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    g_signal_connect(text, "activate-link", G_CALLBACK(&on_activate_link), nullptr);

    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));

    // OK, Escape and the close box all end it; the answer itself is not used.
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace kabuk::host
