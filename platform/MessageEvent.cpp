#include "platform/MessageEvent.h"

namespace platform {

bool postMessage(QObject* receiver, unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (!receiver)
        return false;
    QCoreApplication::postEvent(receiver, new MessageEvent(message, wParam, lParam));
    return true;
}

void postCall(QObject* receiver, std::function<void()> call)
{
    if (receiver && call)
        QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

} // namespace platform
