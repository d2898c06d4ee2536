#pragma once
// What the window does with things dragged over its web view: files are taken over by the
// shell and reported as window events; anything else cannot be dropped. The page never sees
// either.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kabuk::window {

enum class DropEffect : std::uint8_t { none, copy };

enum class DragEventKind : std::uint8_t { enter, over, drop, leave };

// "drag-enter", "drag-over", "drag-drop", "drag-leave".
std::string_view drag_event_name(DragEventKind kind);

// In the web view's client coordinates, physical pixels.
struct DragPosition {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const DragPosition&, const DragPosition&) = default;
};

struct DragEvent {
    DragEventKind kind = DragEventKind::enter;
    std::vector<std::string> paths;  // for enter and drop
    DragPosition position;           // for enter, over and drop
    friend bool operator==(const DragEvent&, const DragEvent&) = default;
};

class DropTarget {
public:
    using EventSink = std::function<void(const DragEvent&)>;
    explicit DropTarget(EventSink sink) : sink_(std::move(sink)) {}

    // `files` holds the dragged files' paths, or nothing when the data carries no files.
    DropEffect drag_enter(std::optional<std::vector<std::string>> files, DragPosition position);
    DropEffect drag_over(DragPosition position);
    void drag_leave();
    // Ends the drag; the paths are read again from the dropped data.
    DropEffect drop(std::optional<std::vector<std::string>> files, DragPosition position);

    bool file_drag() const { return file_drag_; }

private:
    EventSink sink_;
    bool file_drag_ = false;
    DropEffect effect_ = DropEffect::none;
};

}  // namespace kabuk::window
