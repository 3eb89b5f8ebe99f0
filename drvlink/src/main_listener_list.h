// The root's listeners in registration order behind its reader/writer lock. Events and trace
// lines reach every listener under the lock for reading; registration takes it for writing.
#pragma once

#include <vector>

#include "drvlink/imd_main.h"
#include "runtime/reader_writer_lock.h"

class CMainListenerList final : public IImdMainListener {
public:
    void Register(IImdMainListener* listener);    // null ignored; duplicates allowed
    bool Unregister(IImdMainListener* listener);  // removes the first equal entry

    void OnImdMainEvent(unsigned event, const char16_t* adapterName) override;
    void OnImdMainTrace(const char16_t* line) override;

private:
    CPReaderWriterLock lock_;                   // guards listeners_
    std::vector<IImdMainListener*> listeners_;  // read by the plug-and-play thread
};
