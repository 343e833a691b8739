#pragma once

#include "data_router/port_handle.h"
#include "platform/node.h"
#include "tuvi/lib/widget_contract.h"

#include <QWidget>

class QPlainTextEdit;

namespace oru_widgets {

// A multi-line text editor with ports: "text" and "append(line)" in, the whole
// text out; a dropped value replaces the text.
class TextEditWidget : public QWidget,
                       public platform::Node,
                       public tuvi::WidgetConfig,
                       public tuvi::WidgetFrameInputReceiver {
    Q_OBJECT
  public:
    TextEditWidget();
    ~TextEditWidget() override;

    void ready() override;
    void ending() override;

    QPlainTextEdit* editor() const { return mEditor; }
    void append_line(const QVariant& value);

    QVariant create_widget_config_string() override;
    bool load_widget_config_string(const QVariant& text) override;
    void _widget_frame_input(const platform::InputEvent& event) override;

  private:
    QPlainTextEdit* mEditor;
    data_router::PortHandle mTextIn;
    data_router::PortHandle mAppendIn;
    data_router::PortHandle mTextOut;
    bool mStarted = false;
};

} // namespace oru_widgets
