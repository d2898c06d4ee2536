#include "kabuk/window/drop_target.hpp"

#include <gtest/gtest.h>

namespace kabuk::window {
namespace {

class Drops : public ::testing::Test {
protected:
    std::vector<DragEvent> events;
    DropTarget target{[this](const DragEvent& event) { events.push_back(event); }};
};

TEST_F(Drops, FileDragReportsEveryStepAndKeepsTheCopyEffect) {
    EXPECT_EQ(target.drag_enter(std::vector<std::string>{"/tmp/a.txt", "/tmp/b c.mp4"}, {10, 20}),
              DropEffect::copy);
    EXPECT_EQ(target.drag_over({11, 21}), DropEffect::copy);
    EXPECT_EQ(target.drag_over({12, 22}), DropEffect::copy);
    EXPECT_EQ(target.drop(std::vector<std::string>{"/tmp/a.txt", "/tmp/b c.mp4"}, {13, 23}), DropEffect::copy);

    const std::vector<DragEvent> expected{
        {DragEventKind::enter, {"/tmp/a.txt", "/tmp/b c.mp4"}, {10, 20}},
        {DragEventKind::over, {}, {11, 21}},
        {DragEventKind::over, {}, {12, 22}},
        {DragEventKind::drop, {"/tmp/a.txt", "/tmp/b c.mp4"}, {13, 23}},
    };
    EXPECT_EQ(events, expected);
    // Over and done: a stray motion after the drop is no file drag.
    EXPECT_EQ(target.drag_over({0, 0}), DropEffect::none);
    EXPECT_EQ(events.size(), expected.size());
}

TEST_F(Drops, FileDragThatLeaves) {
    target.drag_enter(std::vector<std::string>{"/x"}, {1, 2});
    target.drag_leave();
    target.drag_leave();  // a second leave belongs to no drag
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, DragEventKind::leave);
    EXPECT_EQ(drag_event_name(events[0].kind), "drag-enter");
    EXPECT_EQ(drag_event_name(events[1].kind), "drag-leave");
}

TEST_F(Drops, OtherContentHasNoEffectAndNoEvents) {
    EXPECT_EQ(target.drag_enter(std::nullopt, {1, 1}), DropEffect::none);
    EXPECT_EQ(target.drag_over({2, 2}), DropEffect::none);
    EXPECT_EQ(target.drop(std::nullopt, {3, 3}), DropEffect::none);
    target.drag_leave();
    EXPECT_TRUE(events.empty());
}

TEST_F(Drops, TextDragAfterAFileDragStartsFresh) {
    target.drag_enter(std::vector<std::string>{"/x"}, {1, 1});
    target.drag_leave();
    events.clear();
    EXPECT_EQ(target.drag_enter(std::nullopt, {1, 1}), DropEffect::none);
    EXPECT_EQ(target.drag_over({1, 1}), DropEffect::none);
    EXPECT_TRUE(events.empty());
}

TEST(DragEventNames, AllFour) {
    EXPECT_EQ(drag_event_name(DragEventKind::enter), "drag-enter");
    EXPECT_EQ(drag_event_name(DragEventKind::over), "drag-over");
    EXPECT_EQ(drag_event_name(DragEventKind::drop), "drag-drop");
    EXPECT_EQ(drag_event_name(DragEventKind::leave), "drag-leave");
}

}  // namespace
}  // namespace kabuk::window
