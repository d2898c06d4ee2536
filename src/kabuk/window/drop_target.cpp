/*
 * Tracks one drag at a time: drag_enter sets the file-drag flag from whether file data is present,
 * and drag_over, drag_leave and drop reach the sink only while it is set. drag_leave and drop both
 * clear it, so after each enter at most one leave or drop is reported.
 */
#include "kabuk/window/drop_target.hpp"

#include <utility>

namespace kabuk::window {

std::string_view drag_event_name(DragEventKind kind) {
    switch (kind) {
        case DragEventKind::enter: return "drag-enter";
        case DragEventKind::over: return "drag-over";
        case DragEventKind::drop: return "drag-drop";
        case DragEventKind::leave: return "drag-leave";
    }
    // Reached only for a value outside the enum.
    return "drag-leave";
}

DropEffect DropTarget::drag_enter(std::optional<std::vector<std::string>> files, DragPosition position) {
    // A present but empty list still counts as a file drag.
    file_drag_ = files.has_value();
    effect_ = file_drag_ ? DropEffect::copy : DropEffect::none;
    if (file_drag_ && sink_) sink_(DragEvent{DragEventKind::enter, std::move(*files), position});
    return effect_;
}

DropEffect DropTarget::drag_over(DragPosition position) {
    if (!file_drag_) return DropEffect::none;
    if (sink_) sink_(DragEvent{DragEventKind::over, {}, position});
    return effect_;
}

void DropTarget::drag_leave() {
    if (!std::exchange(file_drag_, false)) return;
    effect_ = DropEffect::none;
    if (sink_) sink_(DragEvent{DragEventKind::leave, {}, {}});
}

DropEffect DropTarget::drop(std::optional<std::vector<std::string>> files, DragPosition position) {
    if (!std::exchange(file_drag_, false)) return DropEffect::none;
    // Returns the effect chosen at enter and resets it for the next drag.
    const DropEffect effect = std::exchange(effect_, DropEffect::none);
    if (sink_) {
        // Absent dropped data yields a drop event with no paths.
        sink_(DragEvent{DragEventKind::drop, files ? std::move(*files) : std::vector<std::string>{},
                        position});
    }
    return effect;
}

}  // namespace kabuk::window
