// Helpers of the frame tests: frames and views that record what they are
// asked into a shared log and paint themselves in one colour, a root view
// standing in for a window (a native window handle, one painter on the
// test bitmap handed out at a time, the messages that reach the top of the
// chain), and a fixture that records the areas invalidated and validated
// in the native window.
#pragma once

#include "framework/ui/FrameMessages.h"
#include "framework/ui/FrameWindowHooks.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"
#include "framework/graphics/VRegion.h"
#include "framework/graphics/tests/PainterTestSupport.h"

#include "framework/core/VClic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace frametest {

using namespace paintertest;

constexpr uint32_t kNoColour = 0xFFFFFFFF;

// The address of a temporary shape, for constructors that take a pointer;
// the shape lives until the end of the full expression.
inline const VShape* Bounds(const VShape& shape)
{
    return &shape;
}

inline std::string Join(const std::vector<std::string>& entries)
{
    std::string out;
    for (const std::string& entry : entries)
        out += (out.empty() ? "" : " ") + entry;
    return out;
}

struct Log {
    std::vector<std::string> entries;

    void Add(const std::string& entry) { entries.push_back(entry); }
    std::string Text() const { return Join(entries); }
    void Clear() { entries.clear(); }
};

// A frame (Base VFrame) or view (Base VView) that logs the events it gets
// as "name:event" and paints itself in one colour (the default content
// when none is given).
template <class Base>
class Recording : public Base {
public:
    Recording(VView* parent, const VShape* bounds, std::string name, Log* log, uint32_t colour = kNoColour)
        : Base(parent, bounds)
        , fName(std::move(name))
        , fLog(log)
        , fColour(colour)
    {
    }
    ~Recording() override { Add("deleted"); }

    void DrawContent(VPainter& painter) override
    {
        Add("draw");
        if (fColour == kNoColour) {
            Base::DrawContent(painter);
            return;
        }
        painter.SetFillColor(fColour);
        painter.FillRectXYWH(0, 0, this->GetWidth(), this->GetHeight());
    }
    bool OnMouseDown(VClic& click) override { return Click("down", click); }
    bool OnRightMouseDown(VClic& click) override { return Click("rdown", click); }
    bool OnMouseUp(VClic& click) override { return Click("up", click); }
    bool OnRightMouseUp(VClic& click) override { return Click("rup", click); }
    int16_t DoKey(const VKeySwitch& key) override
    {
        Add("key" + std::to_string(key.GetKeyNumber()));
        return fKeyAnswer;
    }
    void Close() override
    {
        Add("close");
        Base::Close();
    }
    void OnActivate(bool active) override { Add(active ? "activate" : "deactivate"); }
    void OnSuspendResume(bool suspend) override { Add(suspend ? "suspend" : "resume"); }

    void Add(const std::string& event)
    {
        if (fLog != nullptr)
            fLog->Add(fName + ":" + event);
    }

    std::string fName;
    Log* fLog;
    uint32_t fColour;
    bool fTakesClicks = true;
    int16_t fKeyAnswer = kKeyNotHandled;

private:
    bool Click(const char* kind, const VClic& click)
    {
        Add(std::string(kind) + "@" + std::to_string(click.X()) + "," + std::to_string(click.Y()));
        return fTakesClicks;
    }
};

using ProbeFrame = Recording<VFrame>;
using ProbeView = Recording<VView>;

struct SentMessage {
    VFrame* sender;
    int32_t code;
    intptr_t data;
};

// The top of a tree standing in for a window: it has a native window
// (unless told otherwise), hands out its painter once at a time (reset at
// each release) and records the messages that reach it, answering the
// focus questions from its fields.
class TestRoot : public Recording<VView> {
public:
    TestRoot(int32_t width, int32_t height, Log* log, uint32_t colour = kNoColour)
        : Recording<VView>(nullptr, frametest::Bounds(VRect(0, 0, width, height)), "root", log, colour)
    {
    }

    void* GetNativeWindow() const override { return fHasWindow ? const_cast<int*>(&fNativeWindow) : nullptr; }
    VPainter* GetPainter() override
    {
        if (fPainter == nullptr || fPainterOut)
            return nullptr;
        fPainterOut = true;
        ++fPaintersTaken;
        return fPainter;
    }
    void ReleasePainter() override
    {
        if (!fPainterOut)
            return;
        fPainterOut = false;
        fPainter->Reset();
    }
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override
    {
        fMessages.push_back({sender, code, data});
        switch (code) {
        case kFrameMsgGetFocusedFrame: *reinterpret_cast<VFrame**>(data) = fFocusedAnswer; return 1;
        case kFrameMsgGetDefaultFrame: *reinterpret_cast<VFrame**>(data) = fDefaultAnswer; return 1;
        case kFrameMsgGetFocusManager:
            *reinterpret_cast<VFocusMgr**>(data) = reinterpret_cast<VFocusMgr*>(&fNativeWindow);
            return 1;
        case kFrameMsgRequestFocus: return fGrantFocus ? 1 : 0;
        default: return 0;
        }
    }

    // The codes received, in order.
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const SentMessage& message : fMessages)
            codes.push_back(message.code);
        return codes;
    }

    int fNativeWindow = 0;
    bool fHasWindow = true;
    VPainter* fPainter = nullptr;
    bool fPainterOut = false;
    int32_t fPaintersTaken = 0;
    std::vector<SentMessage> fMessages;
    VFrame* fFocusedAnswer = nullptr;
    VFrame* fDefaultAnswer = nullptr;
    bool fGrantFocus = true;
};

// The areas the frames invalidated and validated in the native window.
struct WindowRecorder final : NullFrameNativeWindow {
    VRegion invalidated;
    VRegion validated;
    int32_t calls = 0;

    void InvalidateRect(void*, int32_t x, int32_t y, int32_t width, int32_t height, bool validate) override
    {
        ++calls;
        (validate ? validated : invalidated).UnionWithRect(x, y, width, height);
    }

    void Clear()
    {
        invalidated.SetEmpty();
        validated.SetEmpty();
        calls = 0;
    }
};

// The 16 x 12 bitmap with its painter, a log, and the window hooks
// recording invalidation; the hooks are removed after each test.
class FrameTest : public PainterTest {
protected:
    void SetUp() override
    {
        PainterTest::SetUp();
        SetFrameNativeWindow(fWindow);
    }

    void TearDown() override
    {
        ResetFrameNativeWindow();
        PainterTest::TearDown();
    }

    // '#' where the region holds the pixel, over the bitmap's area.
    static std::string Area(const VRegion& region) { return RegionPicture(region.RegionHandle(), 16, 12); }

    Log fLog;
    WindowRecorder fWindow;
};

} // namespace frametest
