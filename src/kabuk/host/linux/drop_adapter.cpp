/*
 * Takes drag-and-drop on one widget away from GTK's handling and reports it to a
 * window::DropTarget. take_over_drops attaches a heap DropAdapter to the widget and routes the
 * four drag signals through guarded handlers that share it. File paths only arrive through an
 * asynchronous data request. So motion and drop record a Pending state and a position, ask for the
 * data, and on_data_received finishes the enter or the drop. Leaves are deferred to an idle
 * callback, so a drop that follows can cancel the leave GTK emits just before it.
 */
#include "kabuk/host/linux/drop_adapter.hpp"

#include <optional>
#include <string>
#include <vector>

#include "kabuk/host/linux/gobject_ptr.hpp"
#include "kabuk/host/linux/guarded.hpp"

namespace kabuk::host {
namespace {

enum class Pending { none, enter, drop };

struct DropAdapter {
    window::DropTarget* target = nullptr;
    GdkDragContext* drag = nullptr;  // the drag under way, compared by identity only
    Pending pending = Pending::none;
    // The id of the idle source that will report a leave, or 0 when none is scheduled.
    guint leave_source = 0;
    window::DragPosition pending_position;
    GtkTargetList* uri_targets = nullptr;

    // Removing the idle source keeps its callback from running on a freed adapter.
    ~DropAdapter() {
        if (leave_source) g_source_remove(leave_source);
        gtk_target_list_unref(uri_targets);
    }
};

// GTK gives coordinates in logical units; multiplying by the scale factor gives physical pixels.
// For example, (100, 40) at scale 2 becomes (200, 80). The values are widened to 64 bits before
// multiplying.
window::DragPosition physical(GtkWidget* widget, gint x, gint y) {
    const gint scale = gtk_widget_get_scale_factor(widget);
    return {static_cast<std::int64_t>(x) * scale, static_cast<std::int64_t>(y) * scale};
}

GdkDragAction action_for(window::DropEffect effect) {
    // Only a copy effect is accepted; every other effect answers with action 0, which refuses the
    // drag.
    return effect == window::DropEffect::copy ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0);
}

// The local paths among the dragged URIs; nothing when none of them is a file.
std::optional<std::vector<std::string>> file_paths(GtkSelectionData* data) {
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return std::nullopt;
    std::vector<std::string> paths;
    for (gchar** uri = uris; *uri; ++uri) {
        // URIs that do not name a local file give a null path and are skipped. For example, one
        // file URI and one http URI yield a single path.
        if (GCharPtr path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.emplace_back(path.get());
    }
    g_strfreev(uris);
    if (paths.empty()) return std::nullopt;
    return paths;
}

void cancel_leave(DropAdapter& adapter) {
    if (adapter.leave_source) {
        g_source_remove(adapter.leave_source);
        adapter.leave_source = 0;
    }
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
    auto& adapter = *static_cast<DropAdapter*>(data);
    cancel_leave(adapter);
    const auto position = physical(widget, x, y);
    // A motion for a drag context not seen before counts as the enter. Without a URI target it is
    // reported at once with no paths. Otherwise the data is requested, and the drag is refused
    // with action 0 until on_data_received answers.
    if (adapter.drag != drag) {
        adapter.drag = drag;
        const GdkAtom uri_target = gtk_drag_dest_find_target(widget, drag, adapter.uri_targets);
        if (uri_target == GDK_NONE) {
            adapter.pending = Pending::none;
            gdk_drag_status(drag, action_for(adapter.target->drag_enter(std::nullopt, position)), time);
            return TRUE;
        }
        // The paths come with the data; the answer waits for them.
        adapter.pending = Pending::enter;
        adapter.pending_position = position;
        gtk_drag_get_data(widget, drag, uri_target, time);
        gdk_drag_status(drag, static_cast<GdkDragAction>(0), time);
        return TRUE;
    }
    // While the enter still waits for its data, later motions only update the position that will
    // be reported with it.
    if (adapter.pending == Pending::enter) {
        adapter.pending_position = position;
        gdk_drag_status(drag, static_cast<GdkDragAction>(0), time);
        return TRUE;
    }
    gdk_drag_status(drag, action_for(adapter.target->drag_over(position)), time);
    return TRUE;
}

// GTK sends a leave right before every drop, so a leave counts only when no drop follows it.
void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
    // Stopping the emission keeps the handlers that would run after this one, the widget's own
    // included, from seeing the leave.
    g_signal_stop_emission_by_name(widget, "drag-leave");
    auto& adapter = *static_cast<DropAdapter*>(data);
    // Any earlier scheduled leave is cancelled first, so at most one is ever queued. The idle
    // callback clears drag and pending, so the next motion starts a fresh enter.
    cancel_leave(adapter);
    adapter.leave_source = g_idle_add(
        [](gpointer p) -> gboolean {
            auto& self = *static_cast<DropAdapter*>(p);
            self.leave_source = 0;
            self.drag = nullptr;
            self.pending = Pending::none;
            fatal_on_escape([&self] { self.target->drag_leave(); });
            return G_SOURCE_REMOVE;
        },
        &adapter);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
    auto& adapter = *static_cast<DropAdapter*>(data);
    cancel_leave(adapter);
    const GdkAtom uri_target = gtk_drag_dest_find_target(widget, drag, adapter.uri_targets);
    // A drop for an unknown drag, a target that does not take file drags, or data with no URI
    // target is reported at once without paths. It is then finished as failed.
    if (adapter.drag != drag || !adapter.target->file_drag() || uri_target == GDK_NONE) {
        adapter.drag = nullptr;
        adapter.pending = Pending::none;
        adapter.target->drop(std::nullopt, physical(widget, x, y));
        gtk_drag_finish(drag, FALSE, FALSE, time);
        return TRUE;
    }
    // GTK is not told the drop is finished here; on_data_received finishes it once the paths
    // arrive.
    adapter.pending = Pending::drop;
    adapter.pending_position = physical(widget, x, y);
    gtk_drag_get_data(widget, drag, uri_target, time);
    return TRUE;
}

void on_data_received(GtkWidget* widget, GdkDragContext* drag, gint, gint, GtkSelectionData* selection,
                      guint, guint time, gpointer data) {
    // Keeps the widget's later handlers from receiving the dragged data.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    auto& adapter = *static_cast<DropAdapter*>(data);
    // Data for any drag other than the current one is ignored, for example data arriving after a
    // leave has cleared drag.
    if (adapter.drag != drag) return;
    // Pending is cleared before the target is called, so a second delivery for the same drag does
    // nothing.
    const Pending pending = std::exchange(adapter.pending, Pending::none);
    if (pending == Pending::enter) {
        const auto effect = adapter.target->drag_enter(file_paths(selection), adapter.pending_position);
        gdk_drag_status(drag, action_for(effect), time);
    } else if (pending == Pending::drop) {
        adapter.drag = nullptr;
        const auto effect = adapter.target->drop(file_paths(selection), adapter.pending_position);
        // The drop counts as a success only when the target answered copy, and the source is never
        // asked to delete its data.
        gtk_drag_finish(drag, effect == window::DropEffect::copy, FALSE, time);
    }
}

}  // namespace

void take_over_drops(GtkWidget* widget, window::DropTarget& target) {
    // The widget owns the adapter through its object data, so the adapter is deleted when that
    // data is dropped, at the latest with the widget.
    auto* adapter = new DropAdapter{};
    adapter->target = &target;
    adapter->uri_targets = gtk_target_list_new(nullptr, 0);
    // Only URI-list targets are accepted, all with info 0.
    gtk_target_list_add_uri_targets(adapter->uri_targets, 0);
    g_object_set_data_full(G_OBJECT(widget), "kabuk-drop-adapter", adapter,
                           [](gpointer p) { delete static_cast<DropAdapter*>(p); });
    g_signal_connect(widget, "drag-motion", G_CALLBACK(guarded<&on_motion>), adapter);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(guarded<&on_leave>), adapter);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(guarded<&on_drop>), adapter);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(guarded<&on_data_received>), adapter);
}

}  // namespace kabuk::host
