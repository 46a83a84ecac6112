// The session's database and the quit sequence's parts as the program
// has them: the start-up's state and the log-in's sentences, the backup
// objects and the structure closed with the database, the plug-ins
// unloaded and their windows closed, and the database's exit method. The
// opening itself is the program's.
#pragma once

#include "app/shell/SessionLayers.h"

class ProgramSessionLayers : public NullSessionLayers {
public:
    bool StartupMethodsRan() override;
    void CloseDatabase(bool forGood) override;
    void UnloadPlugins() override;
    // The plug-ins' own windows close before the session ends, and with
    // the process that opened them.
    void PrepareQuit() override;
    void ReleaseProcessContext(taskuser* language) override;
    int32_t ExitMethodId() override;
    ProcessEntry ExitMethodBody() override;
    std::string DescribeError(int16_t error) override;
    int16_t StartMode() override;
    bool HasApplicationMenuBar() override;
};
