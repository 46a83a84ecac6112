// The expression-object dialog of the engine bridge over the program's form.
#include "plugins/EngineObjectEditing.h"

#include "app/dialogs/EngineObjectDialog.h"
#include "db/engine/VEngineTasks.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VStr.h"
#include "platform/toolbox/TbMemory.h"

#include <memory>
#include <string>

namespace {

std::string MacText(const VString& text)
{
    char buffer[1024];
    text.ToCString(buffer, int32_t(sizeof buffer), kCharSetMacRoman);
    return buffer;
}

// The object takes the settings through its stored form: the field, or the
// formula tokenized again from its text, the format numbers and the
// display format. False when the stored form could not be made or read.
bool StoreSettings(const EngineObjectSettings& settings, VEngineObject* object)
{
    std::unique_ptr<VEngineObject> formula;
    Handle tokens = nullptr;
    if (settings.field == 0 && !settings.formula.empty()) {
        VStr<255> text;
        text.FromCString(settings.formula.c_str(), kSourceMacRoman);
        formula = std::make_unique<VEngineObject>(text);
        tokens = formula->Tokens();
    }
    VStr<255> format;
    format.FromCString(settings.format.c_str(), kSourceMacRoman);
    Handle stored = nullptr;
    VHandleStream stream(&stored);
    if (stream.OpenWriting() != 0)
        return false;
    stream.PutLong(int32_t(kEngineObjectTag));
    stream.PutWord(settings.field != 0 ? settings.table : int16_t(0));
    stream.PutWord(settings.field);
    stream.PutByte(uint8_t(settings.secondNumber));
    stream.PutByte(uint8_t(settings.firstNumber));
    (void)format.WriteToStream(stream, 0);   // the stream keeps the error
    const int32_t size = tokens != nullptr ? TbGetHandleSize(tokens) : 0;
    stream.PutLong(size);
    if (size > 0)
        stream.PutData(*tokens, uint32_t(size));
    bool ok = stream.GetError() == 0 && stream.CloseWriting(true) == 0;
    if (ok && stream.OpenReading() == 0) {
        ok = object->ReadFromStream(stream) == 0;
        (void)stream.CloseReading();   // what was read is all there is
    }
    if (stored != nullptr)
        TbDisposeHandle(stored);
    return ok;
}

} // namespace

int32_t EditEngineObject(VEngineObject* object)
{
    EngineObjectSettings settings;
    settings.table = object->Table();
    settings.field = object->Field();
    if (settings.field == 0)
        settings.formula = MacText(object->Text());
    settings.format = MacText(object->DisplayFormat());
    settings.firstNumber = object->TimeFormat();
    settings.secondNumber = object->DateFormat();
    VEngineObjectDialog dialog(&settings);
    if (!dialog.OpenModal())
        return 0;
    if (dialog.RunModal() == 0 || dialog.Record()->cancelled)
        return 0;
    return StoreSettings(settings, object) ? 1 : 0;
}
