#pragma once

#include <QLabel>

namespace virtual_gamepads {

// The label that shows a pad's glyph in the icon font. Without the font it
// draws a plain shape for the glyph instead.
class MultipadIcon : public QLabel {
    Q_OBJECT
  public:
    static constexpr char16_t GLYPH_STICK = 0xF192;
    static constexpr char16_t GLYPH_DPAD = 0xF055;
    static constexpr char16_t GLYPH_BUTTON = 0xF111;
    static constexpr char16_t GLYPH_TRIGGER = 0xF07D;
    static inline const QString FONT_FILE =
        QStringLiteral("/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf");

    explicit MultipadIcon(QWidget* parent = nullptr);

    // The family of the icon font, loaded once from its installed file; empty
    // when the file is missing or unusable.
    static QString icon_font_family();

    void set_glyph(char16_t glyph);
    char16_t glyph() const { return mGlyph; }
    // This label's own font: other labels keep theirs.
    void set_font_size(int size);
    // Empty: draw shapes instead of glyphs.
    void set_font_family(const QString& family);
    bool uses_font() const { return !mFamily.isEmpty(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void restyle();

    char16_t mGlyph = GLYPH_BUTTON;
    int mSize = 12;
    QString mFamily;
};

} // namespace virtual_gamepads
