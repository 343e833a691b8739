#include "register_all.h"

#include "tuvi/tuvi.h"
#include "vjoyctrl/vjoyctrl.h"

#include <QScreen>
#include <QGuiApplication>
#include <QWidget>

namespace tuvi_app {

void register_all_scenes() {
    tuvi::register_scenes();
    vjoyctrl::register_scenes();
}

QWidget* make_top_level_view() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("root_view"));
    view->setWindowTitle(QStringLiteral("tuvi"));
    view->setStyleSheet(QStringLiteral("background: #1b232c;"));
    view->resize(1280, 800);
    return view;
}

} // namespace tuvi_app
