// Fuzz target: the method editor's and the form editor's records as the
// client's preferences file keeps them ('MEpf' 0 and 'FEpf' 0; outside
// bytes: the file is the user's) and the styles text typed on the Method
// Editor page. The first byte chooses the reader. The values read stay
// within their ranges, written back they read the same, and a text that
// parses gives the text it came from again.
#include "app/shell/EditorSettings.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 3) {
    case 0: {
        MethodEditorSettings settings;
        if (!DecodeMethodEditorRecord(body, length, &settings))
            return 0;
        for (int32_t kind = 0; kind < kSyntaxKindCount; ++kind)
            if (settings.styles[kind] > kSyntaxStyleBits || settings.colours[kind] > kColourIndexMax)
                std::abort();
        if (settings.indentation < 1 || settings.indentation > kIndentationMax)
            std::abort();
        const std::vector<uint8_t> bytes = EncodeMethodEditorRecord(settings);
        MethodEditorSettings again;
        if (!DecodeMethodEditorRecord(bytes.data(), bytes.size(), &again) || EncodeMethodEditorRecord(again) != bytes)
            std::abort();
        MethodEditorSettings parsed;
        std::string error;
        if (!ParseSyntaxStylesText(SyntaxStylesText(settings), &parsed, &error)
            || SyntaxStylesText(parsed) != SyntaxStylesText(settings))
            std::abort();
        break;
    }
    case 1: {
        FormEditorSettings settings;
        if (!DecodeFormEditorRecord(body, length, &settings))
            return 0;
        if (settings.colour < 0 || settings.colour > kColourIndexMax || settings.moveStep < 1
            || settings.moveStep > kMoveStepMax)
            std::abort();
        const std::vector<uint8_t> bytes = EncodeFormEditorRecord(settings);
        FormEditorSettings again;
        if (!DecodeFormEditorRecord(bytes.data(), bytes.size(), &again) || EncodeFormEditorRecord(again) != bytes)
            std::abort();
        break;
    }
    default: {
        const std::string text(reinterpret_cast<const char*>(body), length);
        MethodEditorSettings settings;
        std::string error;
        if (ParseSyntaxStylesText(text, &settings, &error)) {
            MethodEditorSettings again;
            if (!ParseSyntaxStylesText(SyntaxStylesText(settings), &again, &error)
                || SyntaxStylesText(again) != SyntaxStylesText(settings))
                std::abort();
        } else if (error.empty()) {
            std::abort();
        }
        int16_t indentation = 0;
        if (IndentationOfText(text, &indentation) && (indentation < 1 || indentation > kIndentationMax))
            std::abort();
        break;
    }
    }
    return 0;
}
