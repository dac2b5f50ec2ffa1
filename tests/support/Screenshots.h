#pragma once
// Pictures for review: a widget as it is drawn, saved as PNG under the test
// output folder (TAVRELO_TEST_OUTPUT) in a subfolder per area.
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace support {

// True when the picture was written to <output>/<folder>/<name>.png.
inline bool saveScreenshot(QWidget& w, const QString& folder, const QString& name)
{
    const QString dir = qEnvironmentVariable("TAVRELO_TEST_OUTPUT") + u'/' + folder;
    QDir().mkpath(dir);
    return w.grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// The same with the window's title in a strip above it, as a window frame
// shows it (offscreen windows have no frame to grab).
inline bool saveTitledScreenshot(QWidget& w, const QString& folder, const QString& name)
{
    const QString dir = qEnvironmentVariable("TAVRELO_TEST_OUTPUT") + u'/' + folder;
    QDir().mkpath(dir);
    const QImage body = w.grab().toImage();
    const QFontMetrics metrics(w.font());
    const int strip = metrics.height() + 10;
    QImage shot(qMax(body.width(), metrics.horizontalAdvance(w.windowTitle()) + 20), body.height() + strip,
                QImage::Format_RGB32);
    shot.fill(QColor(0xD8, 0xD8, 0xD8));
    QPainter p(&shot);
    p.setFont(w.font());
    p.setPen(Qt::black);
    p.drawText(QRect(10, 0, shot.width() - 20, strip), Qt::AlignVCenter | Qt::AlignLeft, w.windowTitle());
    p.drawImage(0, strip, body);
    p.end();
    return shot.save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace support
