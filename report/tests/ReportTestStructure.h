// A small structure for the report's tests that run without a server: two
// tables of four fields (types alpha, real, text, longint), given to the
// language runtime's structure hooks for the test's length.
#pragma once

#include "language/runtime/CodeStructureHooks.h"

#include "platform/toolbox/TbMemory.h"

class ReportTestStructure {
public:
    ReportTestStructure()
    {
        sTables[0] = TbNewHandle(4);
        sTables[1] = TbNewHandle(4);
        CodeStructureHooks hooks;
        hooks.tableCount = [](void*) -> int16_t { return 2; };
        hooks.tableDefinition = [](int16_t table, void*) -> Handle {
            return table >= 1 && table <= 2 ? sTables[table - 1] : nullptr;
        };
        hooks.fieldCount = [](Handle, void*) -> int16_t { return 4; };
        hooks.fieldType = [](Handle, int16_t field, void*) -> int16_t {
            static const int16_t kTypes[] = {0, 1, 2, 9};
            return field >= 1 && field <= 4 ? kTypes[field - 1] : int16_t(-1);
        };
        SetCodeStructureHooks(hooks);
    }
    ~ReportTestStructure()
    {
        SetCodeStructureHooks({});
        TbDisposeHandle(sTables[0]);
        TbDisposeHandle(sTables[1]);
    }
    ReportTestStructure(const ReportTestStructure&) = delete;
    ReportTestStructure& operator=(const ReportTestStructure&) = delete;

private:
    static inline Handle sTables[2] = {};
};
