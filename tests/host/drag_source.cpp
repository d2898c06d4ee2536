// Something for the end-to-end tests to drag from, as a user drags from a file manager or an
// editor: one window, "kabuk drag source", with two areas side by side, each a press-and-move
// drag source. The left area, "files", offers the files named on the command line as a URI list;
// the right one, "text", offers only text. What the drop target answers is written to standard
// output, one line each:
//   over <area> <window>                   the drag went over this X window (decimal id)
//   action <area> <action>                 the drag's chosen action changed
//   end <area> dropped|not-dropped <action> the drag ended
// where <action> is copy, move, link or none.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int area_width = 120;
constexpr int area_height = 120;

std::vector<std::string> uris;

const char* action_name(GdkDragAction action) {
    if (action & GDK_ACTION_COPY) return "copy";
    if (action & GDK_ACTION_MOVE) return "move";
    if (action & GDK_ACTION_LINK) return "link";
    return "none";
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

const char* area_of(GtkWidget* widget) { return gtk_widget_get_name(widget); }

void on_action_changed(GdkDragContext*, GdkDragAction action, gpointer widget) {
    say(std::string("action ") + area_of(GTK_WIDGET(widget)) + " " + action_name(action));
}

// A target that answers no action changes nothing that the source is told of, so the window under
// the drag is looked up while it lasts.
struct Watch {
    GtkWidget* widget = nullptr;
    GdkDragContext* drag = nullptr;
    Window over = 0;
};

guint watch_source = 0;

gboolean watch_destination(gpointer data) {
    auto& watch = *static_cast<Watch*>(data);
    GdkWindow* destination = gdk_drag_context_get_dest_window(watch.drag);
    const Window over = destination ? gdk_x11_window_get_xid(destination) : 0;
    if (over != watch.over && over != 0) {
        say(std::string("over ") + area_of(watch.widget) + " " + std::to_string(over));
    }
    watch.over = over;
    return G_SOURCE_CONTINUE;
}

void on_begin(GtkWidget* widget, GdkDragContext* drag, gpointer) {
    g_signal_connect(drag, "action-changed", G_CALLBACK(on_action_changed), widget);
    watch_source = g_timeout_add_full(G_PRIORITY_DEFAULT, 10, watch_destination, new Watch{widget, drag},
                                      [](gpointer watch) { delete static_cast<Watch*>(watch); });
}

// A drag released where nothing takes it fails without a drop, and the drop's own outcome
// then says nothing.
bool failed = false;

gboolean on_failed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
    failed = true;
    return TRUE;  // no snapping back of the drag icon: the end is reported at once
}

void on_end(GtkWidget* widget, GdkDragContext* drag, gpointer) {
    g_source_remove(std::exchange(watch_source, 0));
    const bool dropped = !std::exchange(failed, false) && gdk_drag_drop_succeeded(drag);
    say(std::string("end ") + area_of(widget) + (dropped ? " dropped " : " not-dropped ") +
        action_name(gdk_drag_context_get_selected_action(drag)));
}

void on_get_files(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    std::vector<gchar*> list;
    for (auto& uri : uris) list.push_back(uri.data());
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
}

void on_get_text(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    gtk_selection_data_set_text(data, "dragged text", -1);
}

GtkWidget* area(const char* name, GtkTargetList* targets, GCallback get_data) {
    GtkWidget* box = gtk_event_box_new();
    gtk_widget_set_name(box, name);
    gtk_widget_set_size_request(box, area_width, area_height);
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new(name));
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0,
                        static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    gtk_drag_source_set_target_list(box, targets);
    gtk_target_list_unref(targets);
    g_signal_connect(box, "drag-begin", G_CALLBACK(on_begin), nullptr);
    g_signal_connect(box, "drag-failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(box, "drag-end", G_CALLBACK(on_end), nullptr);
    g_signal_connect(box, "drag-data-get", get_data, nullptr);
    return box;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    for (int i = 1; i < argc; ++i) {
        gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
        if (!uri) return 2;
        uris.emplace_back(uri);
        g_free(uri);
    }

    GtkTargetList* file_targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(file_targets, 0);
    GtkTargetList* text_targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(text_targets, 0);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "kabuk drag source");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_container_add(GTK_CONTAINER(row), area("files", file_targets, G_CALLBACK(on_get_files)));
    gtk_container_add(GTK_CONTAINER(row), area("text", text_targets, G_CALLBACK(on_get_text)));
    gtk_container_add(GTK_CONTAINER(window), row);
    // Top left, clear of the centred window it drags onto.
    gtk_window_move(GTK_WINDOW(window), 20, 20);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
}
