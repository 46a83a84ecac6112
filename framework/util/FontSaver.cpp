/*
 * The port pointer doubles as the mark that settings are held. Restore clears it, even when
 * another port is current and nothing was set back, so a later Restore or the destructor changes
 * nothing until Save runs again.
 */
#include "framework/util/FontSaver.h"

FontSaver::FontSaver(bool remember)
    : fPort(nullptr)
    , fFont(0)
    , fSize(0)
    , fFace(0)
{
    if (remember)
        Save();
}

FontSaver::~FontSaver()
{
    Restore();
}

void FontSaver::Save()
{
    fPort = TbGetPort();
    if (fPort == nullptr)
        return;
    fFont = fPort->txFont;
    fSize = fPort->txSize;
    fFace = fPort->txFace;
}

void FontSaver::Restore()
{
    if (fPort == nullptr)
        return;
    if (fPort == TbGetPort()) {
        if (fPort->txFont != fFont)
            TbTextFont(fFont);
        if (fPort->txSize != fSize)
            TbTextSize(fSize);
        if (fPort->txFace != fFace)
            TbTextFace(fFace);
    }
    fPort = nullptr;
}
