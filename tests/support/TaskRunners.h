#pragma once
// The bulk-send window's runner for a test or a bench without a main
// frame: each transfer in a task dialog of its own, run modally.
#include "app/dialogs/groups/SettingBulkProgram.h"
#include "app/dialogs/task/TaskDlg.h"

namespace support {

inline dialogs::CSettingBulkProgram::TaskRunner taskDialogRunner(CCore& core)
{
    return [&core](QWidget* owner, const spine::TaskRequest& send) {
        dialogs::CTaskDlg task(core, owner);
        task.SetTask(send);
        const int end = task.exec();
        return dialogs::BulkOutcomeOf({end, task.IsCancelled(), true, {}});
    };
}

} // namespace support
