// The window at rest, as the operator sees it: from a key or click until
// the last repaint the action caused, once no widget has painted for a
// quiet spell and the deferred work is done.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <algorithm>

namespace bench {

class RestWatch : public QObject {
public:
    RestWatch() { qApp->installEventFilter(this); }
    ~RestWatch() override { qApp->removeEventFilter(this); }
    RestWatch(const RestWatch&) = delete;
    RestWatch& operator=(const RestWatch&) = delete;

    // Starts the clock: call at the key or click.
    void start()
    {
        m_clock.start();
        m_lastPaint = 0;
    }
    // Turns the event loop until nothing has painted for `quietMs` (at most
    // `boundMs`), then gives the ms from start() to the last paint, or to
    // the call itself when nothing painted after the action returned.
    double untilRest(int quietMs = 300, int boundMs = 60000)
    {
        const double returned = ms();
        double lastSeen = m_lastPaint;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < quietMs && ms() < boundMs) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (m_lastPaint != lastSeen) {
                lastSeen = m_lastPaint;
                quiet.restart();
            }
            QThread::msleep(1);
        }
        return std::max(returned, m_lastPaint);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (m_clock.isValid() && (e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest) && o->isWidgetType())
            m_lastPaint = ms();
        return false;
    }

private:
    double ms() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    QElapsedTimer m_clock;
    double m_lastPaint = 0;
};

} // namespace bench
