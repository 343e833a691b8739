#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quib_host {

// The widget and layout classes a quib form may name: plain controls,
// containers and layouts, nothing that reaches files, the network or plugins.
bool is_allowed_form_class(const QString& class_name);
QStringList allowed_form_classes();

// Bounds on a form's XML: a loader needs seconds for far fewer widgets than
// an XML file can name cheaply.
constexpr int MAX_ELEMENTS = 5000;
constexpr int MAX_DEPTH = 64;

// What a form's XML names, read before any loader sees it.
struct FormCheck {
    bool ok = false;
    // Why not: "class X is not allowed", "custom widget X is not allowed",
    // "image outside the package: PATH", or the XML error with its line.
    QString reason;
    // The refused class, when a class was the reason.
    QString refused_class;
    // The XML itself could not be read (as against naming something refused).
    bool malformed = false;
    // The object names of the form's widgets, in document order.
    QStringList widget_names;
};

// Every <widget>, <layout>, <action> and <actiongroup> element must name an
// allowlisted class (actions are QAction); any entry of <customwidgets> is refused.
// Image references (<pixmap>, <iconset> and its state elements) must resolve
// inside package_dir, relative to it or absolute, as regular files of bounded
// size; icon theme images are refused. At most MAX_ELEMENTS elements, nested
// at most MAX_DEPTH deep.
FormCheck check_form(const QByteArray& xml, const QString& package_dir);

} // namespace quib_host
