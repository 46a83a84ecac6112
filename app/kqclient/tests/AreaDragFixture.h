// What the tests of drags onto plug-in areas share: the test plug-in
// installed for Kim's scripted session, the form window's place as the
// client reports it, the two drags of a script (a list-box row onto the
// area, then, Shift held, a press in the area that the plug-in makes a drag
// of its own, onto a field) and the plug-in's event log.
#pragma once

#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/TestPluginSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kqtest {

// A window's content rectangle on the screen.
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class AreaDragTest : public TestPluginSampleTest {
protected:
    // Offers and installs the test plug-in, then starts Kim's scripted
    // session and reads up to the ready line of the table's form; window
    // receives the rectangle of that form's window (reported before it).
    void StartUntilForm(NativeChildProcess* client, std::string* output, const std::string& table, ScreenRect* window)
    {
        OfferPluginArchives();
        int32_t status = -1;
        std::string first = RunClient("Alice", "alice-pw", &status);
        ASSERT_EQ(status, 0) << first;
        InstallTestPlugin();
        output->clear();
        ASSERT_TRUE(StartScripted(client, output, {}, "Kim", "alice-pw"));
        const std::string ready = "kqclient: form ready: " + table + "\n";
        ASSERT_TRUE(ReadUntil(client, ready, output)) << *output;
        const std::string line = "kqclient: form window: ";
        const size_t at = output->rfind(line, output->find(ready));
        ASSERT_NE(at, std::string::npos) << *output;
        ASSERT_EQ(std::sscanf(output->c_str() + at + line.size(), "%d %d %d %d", &window->left, &window->top,
                      &window->right, &window->bottom),
            4)
            << *output;
    }

    // A row pressed at (rowH, rowV), dragged and released at the target;
    // then, Shift held, a press at the target dragged and released at the
    // field; Escape and the quit keys last.
    static std::string TwoDrags(int32_t rowH, int32_t rowV, int32_t targetH, int32_t targetV, int32_t fieldH,
        int32_t fieldV)
    {
        return PointerLine("press", rowH, rowV) + PointerLine("move", rowH, rowV + 10)
            + PointerLine("move", targetH, targetV) + PointerLine("move", targetH + 2, targetV)
            + PointerLine("release", targetH + 2, targetV) + kIdle + "keydown 16\n"
            + PointerLine("press", targetH, targetV) + PointerLine("move", targetH, targetV + 10)
            + PointerLine("move", fieldH, fieldV) + PointerLine("move", fieldH + 2, fieldV)
            + PointerLine("release", fieldH + 2, fieldV) + "keyup 16\n" + kIdle + kEscapeKey + kQuitKeys;
    }

    // The items of the plug-in's log (its first line, comma-separated) that
    // are among the codes or begin with "180:".
    std::vector<std::string> LogItems(const std::string& file, const std::set<std::string>& codes, std::string* log)
    {
        std::ifstream in(fFolder + "/tmp/" + file);
        log->clear();
        std::getline(in, *log);
        std::vector<std::string> items;
        std::stringstream list(*log);
        for (std::string item; std::getline(list, item, ',');)
            if (codes.count(item) != 0 || item.rfind("180:", 0) == 0)
                items.push_back(item);
        return items;
    }

    // The second drag of TwoDrags: the press the plug-in turned into a
    // drag ("1+") and, last, the drop on the field that the drag record
    // told it of. Taken off the items, which keep the first drag's.
    static void ExpectOwnDragThenDrop(std::vector<std::string>* items, const std::string& log)
    {
        const auto press = std::find(items->begin(), items->end(), "1+");
        ASSERT_NE(press, items->end()) << log;
        EXPECT_EQ(items->back(), "180:dropped") << log;
        items->erase(press, items->end());
    }
};

} // namespace kqtest
