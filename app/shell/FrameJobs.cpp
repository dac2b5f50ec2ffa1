/*
 * Runs the frame's modal jobs in the communication task dialog, counting nested runs so that a
 * close or quit asked for meanwhile is carried out only after the last one ends. A task run
 * registered in the seams takes the dialog's place and is not counted.
 */
#include "app/shell/FrameJobs.h"

#include "app/dialogs/task/TaskDlg.h"

#include <QCoreApplication>
#include <QMainWindow>

namespace shell {

int FrameJobs::RunTask(const spine::TaskRequest& request)
{
    return RunTaskFor(request).end;
}

spine::TaskRunOutcome FrameJobs::RunTaskFor(const spine::TaskRequest& request)
{
    dialogs::CTaskDlg dlg(m_core, &m_frame);
    dlg.SetTask(request);
    // Once the program is ending, counted skips the dialog and returns a default-built outcome.
    return counted([&dlg] {
        const int end = dlg.exec();
        return spine::TaskRunOutcome{end, dlg.IsCancelled(), true, dlg.FoundAgain()};
    });
}

int FrameJobs::runTask(const spine::TaskRequest& request)
{
    if (const auto& run = spine::seams().frame.runTask)
        return run(&m_frame, request);
    return RunTask(request);
}

spine::TaskRunOutcome FrameJobs::runTaskFor(const spine::TaskRequest& request)
{
    if (const auto& run = spine::seams().frame.runTask)
        return {run(&m_frame, request), false, true, {}};
    return RunTaskFor(request);
}

dialogs::TaskOutcome FrameJobs::runJob(spine::LinkCall call)
{
    dialogs::TaskJob job = dialogs::WriteJob(std::move(call));
    job.endAlways = false;
    return run(std::move(job));
}

dialogs::TaskOutcome FrameJobs::runFileJob(std::shared_ptr<const CScreenCopy> copy, spine::FileCall call)
{
    dialogs::TaskJob job;
    // With no call, the job carries only its start text.
    if (call)
        job.call = spine::JobCall(std::move(copy), std::move(call));
    job.startText = dialogs::kSendingText;
    job.endAlways = true;
    return run(std::move(job));
}

dialogs::TaskOutcome FrameJobs::run(dialogs::TaskJob job)
{
    return counted([&] { return dialogs::RunTaskJob(m_core, &m_frame, std::move(job)); });
}

void FrameJobs::deferClose(bool quit)
{
    (quit ? m_quitPending : m_closePending) = true;
    // From here on no job starts, so a walk of jobs stops at its next step.
    m_ending = true;
    // The running transfer stops first, as its cancel link would stop it,
    // and the close follows when it has ended.
    if (dialogs::CTaskDlg* task = dialogs::CTaskDlg::LiveTaskDialog(); task && task->IsBusy() && !task->IsCancelled())
        task->OnCancelTask();
}

void FrameJobs::actOnDeferredClose()
{
    const bool quit = m_quitPending;
    const bool closeIt = m_closePending;
    // Cleared before the close is queued, so a later job's end does not close again.
    m_quitPending = m_closePending = false;
    if (closeIt || quit)
        QMetaObject::invokeMethod(&m_frame, [frame = &m_frame, quit] {
            if (frame->close() && quit)
                QCoreApplication::quit();
        }, Qt::QueuedConnection);
}

} // namespace shell
