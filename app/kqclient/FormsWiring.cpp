// The form runtime's seams, filled, and the form shown by --show-form.
#include "app/kqclient/FormsWiring.h"

#include "app/kqclient/GridWiring.h"

#include "forms/runtime/FormFieldDelegate.h"
#include "forms/runtime/FormOffscreenWorld.h"
#include "forms/runtime/FormSystemServices.h"
#include "forms/runtime/FormWindow.h"
#include "forms/runtime/VFormContext.h"

#include "language/runtime/FieldValues.h"

#include "framework/graphics/FormRuntimeServices.h"
#include "framework/graphics/PaintingLayer.h"

#include "platform/native/NativeImageCodec.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

FormRuntimeFieldDelegate sFieldDelegate;
std::unique_ptr<FormWindow> sShown;

bool WritePng(const std::string& path, const FormWindow& window)
{
    NativeImage image;
    image.width = window.Width();
    image.height = window.Height();
    image.pixels = window.Pixels();
    if (image.pixels.size() != size_t(image.width) * size_t(image.height))
        return false;
    std::vector<uint8_t> bytes;
    if (NativeImageEncode(NativeImageFormat::kPng, image, 0, &bytes) != kNativeImageNoErr)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

void RegisterFormsWiring()
{
    SetFieldFormDelegate(sFieldDelegate);
    RegisterGridWiring();
    VFormRuntimeHooks runtime;
    runtime.isWindowsNT = [](void*) { return FormRuntimeIsWindowsNT(); };
    SetFormRuntimeHooks(runtime);
    SetOffscreenWorldHooks(FormOffscreenWorldHooks());
}

void UnregisterFormsWiring()
{
    CloseShownForm();
    UnregisterGridWiring();
    ResetOffscreenDrawing();
    SetOffscreenWorldHooks({});
    SetFormRuntimeHooks({});
    ResetFieldFormDelegate();
}

bool ShowFormFromOption(const std::string& tableAndForm, void (*report)(const std::string& line))
{
    const size_t semicolon = tableAndForm.find(';');
    const std::string table = tableAndForm.substr(0, semicolon);
    const std::string form = semicolon != std::string::npos ? tableAndForm.substr(semicolon + 1) : std::string();
    CloseShownForm();
    int16_t error = 0;
    sShown = FormWindow::Open(table, form, &error);
    if (sShown == nullptr) {
        report("form not shown: " + tableAndForm + " (error " + std::to_string(error) + ")");
        return false;
    }
    report("form drawn: " + tableAndForm + " (" + std::to_string(sShown->Width()) + " x "
        + std::to_string(sShown->Height()) + ")");
    if (const char* capture = std::getenv("KQ_FORM_CAPTURE"); capture != nullptr && capture[0] != 0) {
        if (!WritePng(capture, *sShown))
            report("form capture not written: " + std::string(capture));
    }
    return true;
}

void CloseShownForm()
{
    sShown.reset();
}
