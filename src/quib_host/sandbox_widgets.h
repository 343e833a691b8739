#pragma once

#include "resource_policy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

class QTextDocument;

namespace quib_host {

// What every widget of a quib form shares: the policy its resources answer to.
// Style sheets are checked at every set (form property, script property or
// slot): the classes below redeclare the property and the slot, which is what
// the form loader and the script engine find first.
class SandboxPart {
  public:
    virtual ~SandboxPart() = default;
    void set_policy(ResourcePolicy* policy) { mPolicy = policy; }
    ResourcePolicy* policy() const { return mPolicy; }

  protected:
    // Sets sheet on widget unless the policy refuses it (then logs why).
    void set_checked_style_sheet(QWidget* widget, const QString& sheet);

  private:
    QPointer<ResourcePolicy> mPolicy;
};

#define QUIB_SANDBOX_STYLE_SHEET_SLOT                                                              \
    void setStyleSheet(const QString& sheet) {                                                     \
        set_checked_style_sheet(this, sheet);                                                      \
    }

class SandboxWidget : public QWidget, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QWidget::QWidget;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxFrame : public QFrame, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QFrame::QFrame;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxGroupBox : public QGroupBox, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QGroupBox::QGroupBox;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxTabWidget : public QTabWidget, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QTabWidget::QTabWidget;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxStackedWidget : public QStackedWidget, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QStackedWidget::QStackedWidget;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxPushButton : public QPushButton, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QPushButton::QPushButton;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxToolButton : public QToolButton, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QToolButton::QToolButton;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxRadioButton : public QRadioButton, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QRadioButton::QRadioButton;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxCheckBox : public QCheckBox, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QCheckBox::QCheckBox;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxSlider : public QSlider, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QSlider::QSlider;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxDial : public QDial, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QDial::QDial;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxSpinBox : public QSpinBox, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QSpinBox::QSpinBox;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxDoubleSpinBox : public QDoubleSpinBox, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QDoubleSpinBox::QDoubleSpinBox;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxComboBox : public QComboBox, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QComboBox::QComboBox;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxLineEdit : public QLineEdit, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QLineEdit::QLineEdit;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

class SandboxProgressBar : public QProgressBar, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
  public:
    using QProgressBar::QProgressBar;
  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT
};

// A separator line of a form: a frame whose orientation picks the shape.
class SandboxLine : public SandboxFrame {
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE set_orientation)
  public:
    explicit SandboxLine(QWidget* parent = nullptr);
    Qt::Orientation orientation() const;
    void set_orientation(Qt::Orientation orientation);
};

// A label whose rich text loads images, style sheets and the like only through
// the policy: its text documents are handed a parent whose loadResource answers
// for them, so Qt never falls back to reading a file itself. Its links never
// open anything outside the quib: a click only emits linkActivated.
class SandboxLabel : public QLabel, public SandboxPart {
    Q_OBJECT
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
    Q_PROPERTY(bool openExternalLinks READ openExternalLinks WRITE keep_links_inside)
  public:
    using QLabel::QLabel;
    ~SandboxLabel() override;
    void keep_links_inside(bool) {}

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

  public slots:
    QUIB_SANDBOX_STYLE_SHEET_SLOT

  protected:
    bool event(QEvent* event) override;

  private:
    // Moves every text document of the label under a loader of the policy.
    void adopt_documents() const;
    mutable bool mAdopting = false;
};

// Shows rich tooltips and "What's This?" texts of quib widgets in a
// SandboxLabel (Qt's own popup would read any file they name); plain texts
// are left to Qt.
class SandboxHelpGuard : public QObject {
    Q_OBJECT
  public:
    explicit SandboxHelpGuard(ResourcePolicy* policy, QObject* parent = nullptr);
    void watch(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show_popup(QWidget* owner, const QPoint& global_pos, const QString& text);
    QPointer<ResourcePolicy> mPolicy;
    QPointer<SandboxLabel> mPopup;
};

} // namespace quib_host
