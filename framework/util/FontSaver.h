// Scoped text font of the current port: remembers the port's font number,
// size and face and puts them back when restored or at the end of the scope,
// but only while that port is still the current one.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbPort.h"

class FontSaver : public VObject {
public:
    // remember false remembers nothing until Save.
    explicit FontSaver(bool remember);
    ~FontSaver() override;

    FontSaver(const FontSaver&) = delete;
    FontSaver& operator=(const FontSaver&) = delete;

    // Remembers the current port and its text settings (again).
    void Save();
    // Sets back each remembered setting that differs, when the remembered
    // port is still current; then forgets the port.
    void Restore();

private:
    GrafPtr fPort;
    int16_t fFont;
    int16_t fSize;
    uint8_t fFace;
};
