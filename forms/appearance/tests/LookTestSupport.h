// The looks' test fixture: the framework's system object and look
// palettes, and the program-wide look manager, for one test.
#pragma once

#include "forms/appearance/AIconList.h"
#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Manager.h"

#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/ui/LookHandlerTable.h"

#include <gtest/gtest.h>

#include <memory>

// Gives each test a live look manager and takes it down afterwards. SetUp installs a system object
// only when none exists, then builds the look palettes and the manager; TearDown deletes the
// manager, the icon caches and the handlers before the system object goes. Tests fetch their
// handlers from the manager between those two points.
class LookTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        LookTable::Create();
        CreateLookManager(VI_LookSettingsSource{});
        ASSERT_NE(LookManager(), nullptr);
    }
    void TearDown() override
    {
        DeleteLookManager();
        DeleteIconCaches();
        ReleaseLookHandlers();
        if (fSystem != nullptr) {
            // fSystem is set only when SetUp made the object, so one that existed before the test
            // stays. The global is cleared before its target is destroyed.
            gSystem = nullptr;
            fSystem.reset();
        }
    }

    // The Windows 2000 look's handler.
    static VI_Handler* Look2000() { return LookManager()->GetHandler(3); }

    // A painter in Arial 12 over the button face.
    static std::unique_ptr<VOffscreenPainter> NewPainter(int32_t width, int32_t height)
    {
        auto painter = std::make_unique<VOffscreenPainter>(width, height, 32);
        VStr<63> font;
        font.FromAnsiCString("Arial");
        painter->SetFontName(font);
        painter->SetFontSize(12, false);
        return painter;
    }

    static Rect At(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        // Rect lists top and left first, so the order changes here: At(8, 40, 90, 18) gives {40,
        // 8, 58, 98}.
        return Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
    }

    std::unique_ptr<VSystem> fSystem;
};
