#include "options_dialog.h"

#include "connection.h"
#include "rfb_client_gui.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvel_vnc {

namespace {
// Big enough for a finger.
constexpr int TOUCH_SIZE = 44;

QPushButton* touch_button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(TOUCH_SIZE, TOUCH_SIZE);
    return b;
}

using P = EncodingPrefs::Preferred;
struct Choice {
    P preferred;
    const char* name;
    const char* text;
};
constexpr Choice CHOICES[] = {{P::Auto, "auto", "Auto"},
                              {P::Tight, "tight", "Tight"},
                              {P::Zrle, "zrle", "ZRLE"},
                              {P::Hextile, "hextile", "Hextile"},
                              {P::Raw, "raw", "Raw"}};
} // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("options_dialog"));
    mMultiplier = new QLineEdit(this);
    mMultiplier->setObjectName(QStringLiteral("pointer_speed_multiplier"));
    mMultiplier->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    mMultiplier->setMinimumHeight(TOUCH_SIZE);
    mMultiplierError = new QLabel(this);
    mMultiplierError->setObjectName(QStringLiteral("multiplier_error"));
    mMultiplierError->setTextFormat(Qt::PlainText);
    mMultiplierError->setWordWrap(true);
    mMultiplierError->setStyleSheet(QStringLiteral("color: #e05050;"));
    mMultiplierError->hide();
    mBack = touch_button(QStringLiteral("back_button"), QStringLiteral("Back"), this);

    auto* encodings = new QWidget(this);
    encodings->setObjectName(QStringLiteral("preferred_encoding"));
    auto* encodings_row = new QHBoxLayout(encodings);
    encodings_row->setContentsMargins(0, 0, 0, 0);
    mEncodingGroup = new QButtonGroup(this);
    mEncodingGroup->setExclusive(true);
    for (const Choice& c : CHOICES) {
        QPushButton* b = touch_button(QLatin1String(c.name), QLatin1String(c.text), encodings);
        b->setCheckable(true);
        // Never narrower than its text (no explicit minimum width, which would
        // override the size hint): on a narrow screen the row wraps instead.
        b->setMinimumWidth(0);
        b->setSizePolicy(QSizePolicy::Minimum, b->sizePolicy().verticalPolicy());
        encodings_row->addWidget(b);
        mEncodingGroup->addButton(b, int(c.preferred));
        mEncodingButtons.append(b);
    }
    auto* touch = new QWidget(this);
    touch->setObjectName(QStringLiteral("touch_mode"));
    auto* touch_row = new QHBoxLayout(touch);
    touch_row->setContentsMargins(0, 0, 0, 0);
    mTouchGroup = new QButtonGroup(this);
    mTouchGroup->setExclusive(true);
    const char* touch_texts[] = {"Classic", "Direct", "Touchpad"};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = touch_button(VncSettingsFile::touch_mode_name(TouchMode(i)),
                                      QLatin1String(touch_texts[i]), touch);
        b->setCheckable(true);
        b->setMinimumWidth(0);
        b->setSizePolicy(QSizePolicy::Minimum, b->sizePolicy().verticalPolicy());
        touch_row->addWidget(b);
        mTouchGroup->addButton(b, i);
        mTouchButtons.append(b);
    }
    mTouchButtons[0]->setChecked(true);
    mViewOnly = touch_button(QStringLiteral("view_only"), QStringLiteral("View only"), this);
    mViewOnly->setCheckable(true);
    mViewOnly->setToolTip(QStringLiteral("Send no pointer, keys or clipboard to the server"));
    mJpeg = make_stepper(QStringLiteral("jpeg_quality"));
    mLevel = make_stepper(QStringLiteral("compression_level"));

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(new QLabel(QStringLiteral("Pointer speed multiplier"), this), mMultiplier);
    form->addRow(mMultiplierError);
    form->addRow(new QLabel(QStringLiteral("Touch mode"), this), touch);
    form->addRow(new QLabel(QStringLiteral("Input"), this), mViewOnly);
    form->addRow(new QLabel(QStringLiteral("Preferred encoding"), this), encodings);
    form->addRow(new QLabel(QStringLiteral("JPEG quality"), this), mJpeg.box);
    form->addRow(new QLabel(QStringLiteral("Compression level"), this), mLevel.box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mBack);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Options"), this));
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(mMultiplier, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const double value = mMultiplier->text().trimmed().toDouble(&ok);
        if (!ok || !(value >= MIN_MULTIPLIER && value <= MAX_MULTIPLIER)) {
            mMultiplierError->setText(QStringLiteral("The pointer speed multiplier is a number "
                                                     "from 1 to 100, for example 20."));
            mMultiplierError->show();
            mMultiplier->selectAll();
            return;
        }
        mMultiplierError->hide();
        if (live())
            mConnection->set_pointer_speed_multiplier(value);
        back();
    });
    connect(mMultiplier, &QLineEdit::textEdited, mMultiplierError, &QWidget::hide);
    connect(mBack, &QPushButton::clicked, this, &OptionsDialog::back);
    connect(mEncodingGroup, &QButtonGroup::idClicked, this, [this](int id) {
        EncodingPrefs p = mPrefs;
        p.preferred = P(id);
        set_prefs(p, true);
    });
    connect(mViewOnly, &QPushButton::clicked, this, [this](bool on) {
        if (live())
            emit view_only_chosen(on);
    });
    connect(mTouchGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (live())
            emit touch_mode_chosen(TouchMode(id));
    });
    // Off / the server's default is -1, below 0.
    auto step = [this](int EncodingPrefs::*field, int delta) {
        EncodingPrefs p = mPrefs;
        p.*field = std::clamp(p.*field + delta, -1, 9);
        if (!(p == mPrefs))
            set_prefs(p, true);
    };
    connect(mJpeg.minus, &QPushButton::clicked, this,
            [step] { step(&EncodingPrefs::jpeg_quality, -1); });
    connect(mJpeg.plus, &QPushButton::clicked, this,
            [step] { step(&EncodingPrefs::jpeg_quality, 1); });
    connect(mLevel.minus, &QPushButton::clicked, this,
            [step] { step(&EncodingPrefs::compression_level, -1); });
    connect(mLevel.plus, &QPushButton::clicked, this,
            [step] { step(&EncodingPrefs::compression_level, 1); });
    set_prefs({}, false);
}

OptionsDialog::Stepper OptionsDialog::make_stepper(const QString& name) {
    Stepper s;
    s.box = new QWidget(this);
    s.box->setObjectName(name);
    auto* row = new QHBoxLayout(s.box);
    row->setContentsMargins(0, 0, 0, 0);
    s.minus = touch_button(QStringLiteral("minus"), QStringLiteral("-"), s.box);
    s.value = new QLabel(s.box);
    s.value->setObjectName(QStringLiteral("value"));
    s.value->setAlignment(Qt::AlignCenter);
    s.value->setMinimumWidth(3 * TOUCH_SIZE);
    s.plus = touch_button(QStringLiteral("plus"), QStringLiteral("+"), s.box);
    row->addWidget(s.minus);
    row->addWidget(s.value);
    row->addWidget(s.plus);
    row->addStretch();
    return s;
}

void OptionsDialog::set_prefs(const EncodingPrefs& prefs, bool apply) {
    mPrefs = prefs;
    if (QAbstractButton* b = mEncodingGroup->button(int(prefs.preferred)))
        b->setChecked(true);
    const bool auto_jpeg = prefs.preferred == P::Auto;
    const bool raw = prefs.preferred == P::Raw;
    if (auto_jpeg) {
        const int q = mConnection ? mConnection->get_effective_encoding_prefs().jpeg_quality : -1;
        mJpeg.value->setText(QStringLiteral("Auto: ") +
                             (q < 0 ? QStringLiteral("off") : QString::number(q)));
    } else
        mJpeg.value->setText(prefs.jpeg_quality < 0 ? QStringLiteral("Off")
                                                    : QString::number(prefs.jpeg_quality));
    mJpeg.box->setEnabled(!auto_jpeg && !raw);
    mJpeg.minus->setEnabled(prefs.jpeg_quality > -1);
    mJpeg.plus->setEnabled(prefs.jpeg_quality < 9);
    mLevel.value->setText(prefs.compression_level < 0 ? QStringLiteral("Server default")
                                                      : QString::number(prefs.compression_level));
    mLevel.box->setEnabled(!raw);
    mLevel.minus->setEnabled(prefs.compression_level > -1);
    mLevel.plus->setEnabled(prefs.compression_level < 9);
    if (apply && live())
        emit encoding_prefs_chosen(prefs);
}

bool OptionsDialog::live() const {
    return mConnection;
}

void OptionsDialog::initialize(Connection* connection) {
    if (mConnection)
        mConnection->disconnect(this);
    mConnection = connection;
    if (!connection)
        return;
    connect(connection, &Connection::auto_jpeg_changed, this, [this] { set_prefs(mPrefs, false); });
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!mConnection)
        return;
    mMultiplier->setText(QString::number(mConnection->get_pointer_speed_multiplier()));
    mMultiplierError->hide();
    mViewOnly->setChecked(mConnection->view_only());
    set_prefs(mConnection->get_encoding_prefs(), false);
}

void OptionsDialog::show_touch_mode(TouchMode mode) {
    if (QAbstractButton* b = mTouchGroup->button(int(mode)))
        b->setChecked(true);
}

void OptionsDialog::back() {
    if (live())
        emit back_requested();
}

} // namespace orvel_vnc
