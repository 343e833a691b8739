#pragma once

#include "platform/input_event.h"

#include <QObject>
#include <QString>

namespace tuvi {

// Members of an input group implement this; the dispatch calls _canvas_input.
class CanvasInputReceiver {
  public:
    virtual ~CanvasInputReceiver() = default;
    virtual void _canvas_input(const platform::InputEvent& event) = 0;
};

// A view that receives input: the root canvas or a canvas.
class InputView {
  public:
    virtual ~InputView() = default;
    virtual int get_next_input_event_id() = 0;
    virtual bool is_displayed() const = 0;
    // Feeds an event to the view's own GUI controls (not to its input group).
    virtual void feed_gui_event(const platform::InputEvent& event) = 0;
    virtual QObject* view_object() = 0;
};

// The view (canvas or root view) that holds obj: the canvas whose content holds
// a widget, the root view for widgets inside it, the nearest canvas among the
// object's ancestors; null for anything else.
QObject* view_of(QObject* obj);
InputView* input_view_of(QObject* obj);
InputView* as_input_view(QObject* view);

// "_canvas_input" followed by the instance id of the view.
QString input_group_name(QObject* view);
// The input group of the view that holds obj (empty when there is none).
QString canvas_input_group_of(QObject* obj);
// Joins or leaves the input group of the view that holds obj (through the core
// when there is one).
void enable_canvas_input(QObject* obj);
void disable_canvas_input(QObject* obj);

// Calls _canvas_input of every member of the group, in reverse tree order. The
// tree is the object tree extended by: a canvas's content widget sits below its
// canvas, the root view sits below the root canvas's logical parent.
void dispatch_input(const QString& group, const platform::InputEvent& event);

// Parent in that extended tree.
QObject* logical_parent(const QObject* obj);

// True when the widget and its ancestors up to its top-level widget are shown
// and the top-level widget is not hidden.
bool shown_in_view(const QWidget* w);

} // namespace tuvi
