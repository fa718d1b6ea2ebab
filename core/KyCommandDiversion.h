// Where the editor's command queue (volatileclass) sends commands while a window works through a run
// of its own: the Batch Wizard window, while it processes, keeps the commands queued meanwhile in its
// waiting list and hands them back after the run, in order. The window installs itself by
// registering its link (KySetBatchWizardLink); the queue asks only this interface, so it names no
// window. The queue calls every member with its command lock held, so that one lock guards the queue
// and the waiting list.
#pragma once

class StringArrayStore;

class KyCommandDiversion {
public:
    virtual ~KyCommandDiversion() = default;

    // Queued commands go to the waiting list now.
    virtual bool divertsCommands() = 0;
    // The commands that wait until the run is over.
    virtual StringArrayStore& waitingCommands() = 0;
};

// The installed diversion (the Batch Wizard window while it exists), or null. Any thread.
KyCommandDiversion* KyGetCommandDiversion();
