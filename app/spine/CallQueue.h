#pragma once
// Calls made on another thread (a job's worker, a player, the relay) and run
// on the thread of the object that holds the queue. What a call carries is
// handed over under a lock of our own, and what crosses Qt's queue is a
// signal without arguments, so the thread sanitizer sees every hand-over.
// Calls still waiting when the queue goes are dropped with it.
#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

namespace spine {

class CallQueue : public QObject {
    Q_OBJECT
public:
    // Lives on the thread that makes it; with a parent, goes with it.
    explicit CallQueue(QObject* parent = nullptr);
    ~CallQueue() override;

    // Any thread: `call` runs on the queue's thread, after those posted before it.
    void post(std::function<void()> call);

signals:
    void arrived();

private:
    void drain();

    std::mutex m_lock;
    std::vector<std::function<void()>> m_calls;   // under m_lock
};

} // namespace spine
