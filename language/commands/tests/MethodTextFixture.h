// A fixture that runs method text through the whole road of the running
// program: the tokenizer over the program's vocabulary, the statement
// interpreter, the command walk over the syntax tables of the program's
// resource file, the dispatch into the handler table and the parameter
// access. Values are read back as the program prints them.
#pragma once

#include "language/commands/LanguageCommands.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/StringLists.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class MethodTextFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSavedResourceFile = TbCurResFile();
        fResourceFile = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fResourceFile, -1);
        ForgetStringListCache();
        ForgetLanguageGlobals();
        ForgetCommandNameIndex();
        struct TestStructure final : NullCodeStructureDelegate {
            int16_t CommandCount() override { return 971; }
        };
        static TestStructure structure;
        SetCodeStructureDelegate(structure);
        LanguageRuntimeStartup();
        StartLanguageCommands();
    }
    void TearDown() override
    {
        ReleaseProcessVariables(CurrentProcessVariables());
        StopLanguageCommands();
        LanguageRuntimeShutdown();
        ResetCodeStructureDelegate();
        TbCloseResFile(fResourceFile);
        TbUseResFile(fSavedResourceFile);
        ForgetStringListCache();
        ForgetLanguageGlobals();
        ForgetCommandNameIndex();
        LastLanguageError = 0;
    }

    // Runs the lines as one method; the language-error word.
    int16_t Run(const std::vector<std::string>& lines)
    {
        std::vector<OwnedHandle> blocks;
        OwnedHandle code(TbNewHandleClear(int32_t(lines.size() * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            blocks.push_back(TokenizeTextForTable(nullptr, lines[i].data(), int16_t(lines[i].size())));
            Handle line = blocks.back().Get();
            std::memcpy(*code.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        LastLanguageError = 0;
        RunMethodOrFormula(code.Get(), int16_t(-int32_t(lines.size())), 0, nullptr, 1);
        return LastLanguageError;
    }

    // A process variable's value cell copied into cell (false when missing).
    static bool Value(const char* name, ValueCell* cell)
    {
        unsigned char pascal[64];
        pascal[0] = uint8_t(std::strlen(name));
        std::memcpy(pascal + 1, name, pascal[0]);
        ResetCell(cell);
        return GetVarRefValue(kProcessVariableKind, pascal, cell, 0);
    }

    // A process variable's value as the program prints it ("<none>" when
    // missing).
    static std::string Text(const char* name)
    {
        ValueCell cell;
        if (!Value(name, &cell))
            return "<none>";
        unsigned char text[256];
        ValueToText(&cell, -1, text, sizeof text, 0);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }

    // "v:=" and the expression run as one line; v's text, or "error N".
    std::string Evaluate(const std::string& expression)
    {
        ReleaseProcessVariables(CurrentProcessVariables());
        const int16_t error = Run({"v:=" + expression});
        if (error != 0)
            return "error " + std::to_string(error);
        return Text("v");
    }

    int16_t fResourceFile = -1;
    int16_t fSavedResourceFile = -1;
};
