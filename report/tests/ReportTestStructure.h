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
        struct TestStructure final : NullCodeStructureDelegate {
            int16_t TableCount() override { return 2; }
            Handle TableDefinition(int16_t table) override
            {
                return table >= 1 && table <= 2 ? sTables[table - 1] : nullptr;
            }
            int16_t FieldCount(Handle) override { return 4; }
            int16_t FieldType(Handle, int16_t field) override
            {
                static const int16_t kTypes[] = {0, 1, 2, 9};
                return field >= 1 && field <= 4 ? kTypes[field - 1] : int16_t(-1);
            }
        };
        static TestStructure hooks;
        SetCodeStructureDelegate(hooks);
    }
    ~ReportTestStructure()
    {
        ResetCodeStructureDelegate();
        TbDisposeHandle(sTables[0]);
        TbDisposeHandle(sTables[1]);
    }
    ReportTestStructure(const ReportTestStructure&) = delete;
    ReportTestStructure& operator=(const ReportTestStructure&) = delete;

private:
    static inline Handle sTables[2] = {};
};
