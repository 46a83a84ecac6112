// A form shown in a toolbox window of its own: the window sized to the
// form's content (within the screen), placed below the menu bar, and the
// form's context drawn into it. The window is the object's: it is disposed
// after the context that draws into it; a process's window the form is
// shown in (ShowWithNavigatorIn) stays its owner's. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ANavigator;
class VFormContext;
struct TbWindowRecord;

// Errors of VFormWindow::Open.
constexpr int16_t kErrFormNoTable = -10520;   // no table of that name
constexpr int16_t kErrFormNoForm = -10521;    // no form of that name, or its record cannot be loaded
constexpr int16_t kErrFormNoWindow = -10522;  // the window cannot be made

class VFormWindow {
public:
    ~VFormWindow();
    VFormWindow(const VFormWindow&) = delete;
    VFormWindow& operator=(const VFormWindow&) = delete;

    // The table's form (both by name, Mac Roman) in a new window, drawn;
    // null with the error in *error.
    static std::unique_ptr<VFormWindow> Open(const std::string& table, const std::string& form, int16_t* error);
    // A context with its form loaded, in a new window of the title, not yet
    // drawn (no event sent); null with the error in *error.
    static std::unique_ptr<VFormWindow> Show(std::unique_ptr<VFormContext> context, const std::string& title,
        int16_t* error);
    // The same with the navigator strip of the context's kind at the
    // window's left, the form beside it.
    static std::unique_ptr<VFormWindow> ShowWithNavigator(std::unique_ptr<VFormContext> context,
        const std::string& title, int16_t* error);

    // The same with the strip, in a window that is not the object's (the
    // process's own): the window is sized to the form where it stands,
    // takes the title and is shown; a window kept below -5000 (out of
    // sight) comes back by 10000 pixels each way. When the object goes, the
    // window gets back its size and title, and stays.
    static std::unique_ptr<VFormWindow> ShowWithNavigatorIn(std::unique_ptr<VFormContext> context,
        TbWindowRecord* window, const std::string& title, int16_t* error);

    VFormContext& Context() { return *fContext; }
    // Whether the window is the object's own (disposed with it).
    bool OwnsWindow() const { return fOwnsWindow; }
    TbWindowRecord* Window() const { return fWindow; }
    // The content size of the window.
    int32_t Width() const;
    int32_t Height() const;
    // Draws the whole form now (and the navigator's strip).
    void Draw();
    // The navigator, null when the window shows none.
    ANavigator* Navigator() const { return fNavigator.get(); }
    // Draws the navigator's strip now (nothing without one).
    void DrawNavigator();
    // The window's pixels (0xAARRGGBB, rows top down, Width() a row).
    std::vector<uint32_t> Pixels() const;

private:
    VFormWindow() = default;
    static std::unique_ptr<VFormWindow> Make(std::unique_ptr<VFormContext> context, const std::string& title,
        bool navigator, TbWindowRecord* host, int16_t* error);

    TbWindowRecord* fWindow = nullptr;
    bool fOwnsWindow = true;
    // A window that is not the object's: its content's size and its title
    // before the form came.
    int16_t fHostWidth = 0;
    int16_t fHostHeight = 0;
    unsigned char fHostTitle[256] = {};
    std::unique_ptr<VFormContext> fContext;
    // Deleted before the context it reads.
    std::unique_ptr<ANavigator> fNavigator;
};

// The table number of a table name of the open structure; 0 when none.
int16_t FindTableByName(const std::string& name);
// The title a table's windows show: the title a method gave the table,
// else its name.
std::string TableWindowTitle(int16_t table);
