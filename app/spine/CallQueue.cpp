#include "app/spine/CallQueue.h"

namespace spine {

CallQueue::CallQueue(QObject* parent) : QObject(parent)
{
    connect(this, &CallQueue::arrived, this, &CallQueue::drain, Qt::QueuedConnection);
}

CallQueue::~CallQueue()
{
    const std::lock_guard lock(m_lock);
    m_calls.clear();
}

void CallQueue::post(std::function<void()> call)
{
    if (!call)
        return;
    bool first = false;
    {
        const std::lock_guard lock(m_lock);
        first = m_calls.empty();
        m_calls.push_back(std::move(call));
    }
    // One wake-up drains whatever came meanwhile.
    if (first)
        emit arrived();
}

void CallQueue::drain()
{
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard lock(m_lock);
        calls.swap(m_calls);
    }
    for (const std::function<void()>& call : calls)
        call();
}

} // namespace spine
