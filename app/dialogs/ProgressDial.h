// The progress dial: each process's small window that long operations
// (sorts, searches, server operations with a progress exchange) show their
// progress in: a title line, a thermometer (or, without a window style, a
// running count) and a stop button. It shows only when the operation lasts
// (with the delayed-window option it opens after 61 ticks), draws at most
// every 30 ticks, and a press on its stop button asks the operation to
// stop. Every update is also a point where the process yields its time
// slice. The connection layer's progress calls (OpenProgress and the rest)
// reach these dials through RegisterProgressDial. One thread.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>

// --- options of a dial ---
constexpr int32_t kDialNearCorner = 0x01;      // near the screen's bottom-right corner
constexpr int32_t kDialWindowFlag = 0x02;      // passed on to the window
constexpr int32_t kDialAlwaysSet = 0x04;
constexpr int32_t kDialStopPlain = 0x08;       // clear: the stop button's second flag bit
constexpr int32_t kDialTemporaryTitle = 0x10;  // a pushed title is shown
constexpr int32_t kDialEveryUpdate = 0x20;     // no throttling
constexpr int32_t kDialDelayedWindow = 0x40;   // the window waits until the operation lasts
constexpr int32_t kDialCallersStyle = 0x80;

// Ticks between two drawings, and before a delayed window opens.
constexpr uint32_t kDialDrawInterval = 30;
constexpr uint32_t kDialWindowDelay = 61;

// The dial's size and the toolbox window kind it opens with.
constexpr int16_t kDialWidth = 320;
constexpr int16_t kDialHeight = 110;
constexpr int16_t kDialWindowKind = 720;

class ACadran : public VObject {
public:
    ACadran(const unsigned char* title, int16_t kind, int32_t options);
    ~ACadran() override = default;

    // Stores the value and total (unless noStore; a total of -1 keeps the
    // previous one) and draws, at most every 30 ticks unless option 0x20.
    void Update(int32_t value, int32_t total, bool noStore);
    virtual void Draw(bool changed);
    // Clears value and total and takes the new options (keeping 0x40),
    // kind and title (or the kind's own).
    virtual void Reset(const unsigned char* title, int16_t kind, int32_t options);
    // Shows a temporary title over the kept one; PopTitle gives it back.
    virtual void PushTitle(const unsigned char* title);
    virtual void PopTitle();

    const unsigned char* Title() const { return fTitle; }
    int32_t Options() const { return fOptions; }
    int16_t Kind() const { return fKind; }
    int32_t Value() const { return fValue; }
    int32_t Total() const { return fTotal; }
    // How many times the dial drew.
    int32_t DrawCount() const { return fDrawCount; }

protected:
    int32_t fOptions = 0;
    int16_t fKind = 0;
    uint32_t fLastDraw = 0;
    uint32_t fInterval = kDialDrawInterval;
    int32_t fValue = 0;
    int32_t fTotal = 0;
    unsigned char fTitle[256] = {};
    OwnedHandle fSavedTitle;
    int32_t fDrawCount = 0;
    bool fEverDrawn = false;
};

// The dial drawn in a window of its own.
class ACadran_Ecran : public ACadran {
public:
    ACadran_Ecran(const unsigned char* title, int16_t kind, int32_t options, int16_t windowStyle);
    ~ACadran_Ecran() override;

    void Draw(bool changed) override;
    void Reset(const unsigned char* title, int16_t kind, int32_t options) override;
    void PushTitle(const unsigned char* title) override;
    void PopTitle() override;

    WindowPtr Window() const { return fWindow; }
    // The content: the title, the stop button and the progress.
    void DrawContent();
    // True when a pending press on the stop button asks to stop (the press
    // is taken); other events stay queued for their windows.
    bool TakeStopPress();
    Rect ThermometerRect() const;
    Rect StopButtonRect() const;

private:
    void CreateDialWindow();
    void CloseDialWindow();

    WindowPtr fWindow = nullptr;
    // The process the dial belongs to.
    int16_t fProcess = 0;
    int16_t fWindowStyle = 1;
    uint32_t fCreated = 0;
    bool fStopSecondFlag = false;
};

// --- what the rest of the program sees ---

// The dial the observer hears of each time it drew.
class ProgressDialObserver {
public:
    virtual ~ProgressDialObserver() = default;
    virtual void DialDrawn(const ACadran_Ecran& dial) = 0;
};
void SetProgressDialObserver(ProgressDialObserver* observer);

// Makes the connection layer's progress calls open, update and close the
// running process's dial; UnregisterProgressDial takes them back and
// deletes every dial.
void RegisterProgressDial();
void UnregisterProgressDial();

// The running process's dial and its nesting count (null and 0 without).
ACadran* CurrentProgressDial();
int32_t CurrentProgressNesting();
// Whether the running process may show a dial window (it may by default).
void SetProcessAllowsProgressWindow(bool allows);

// As UpdateProgress, with a 64-bit value and total halved together until
// the total fits in 31 bits.
bool UpdateProgressLong(int64_t value, int64_t total, int16_t flags);
