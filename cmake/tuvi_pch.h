// The Qt headers that most translation units include, precompiled once per build
// tree and reused by every target (see cmake/pch.cmake).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
