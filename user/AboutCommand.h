// The About command every environment's menu bar starts with, and the menu
// commands all environments share: the first item of the application menu
// runs the application's own about method when it declared one, else shows
// the about picture ('PICT' 4423) in a plain window until a click, Return
// or Enter. Chosen with the Option key held, it also writes a connection
// shortcut for the open structure into the folder the program gives (the
// server's client-local folder): "<structure>.PTH", the 148-byte record the connection layer reads for
// shortcut documents (server address, user name, the password placeholder,
// the connection value), written only when no such file is there yet. One
// thread: the main process's fiber.
#pragma once

#include <cstdint>
#include <string>

constexpr int16_t kAboutPictureId = 4423;

// What the About command needs of the program: the session it writes the
// shortcut of, the application's about method, and those who follow what
// it did. Each routine is a slot of its own for the start-up check.
class AboutDelegate {
public:
    enum class Slot { kShortcut, kAboutMethod, kShown };
    struct Shortcut {
        std::string structurePath;   // the structure's name or path
        std::string folder;          // ending with "/" (empty: none)
        std::string serverAddress;
        std::string userName;
        int16_t connectionValue = 0;
    };
    virtual ~AboutDelegate() = default;
    virtual bool Fills(Slot slot) const = 0;
    // False when no session is open.
    virtual bool SessionShortcut(Shortcut* out) = 0;
    // Runs the application's about method when it declared one it may run:
    // true when it ran.
    virtual bool RunAboutMethod() = 0;
    // What the command did, for those who follow the session.
    virtual void Shown(const std::string& what) = 0;
};
class NullAboutDelegate final : public AboutDelegate {
public:
    bool Fills(Slot) const override { return false; }
    bool SessionShortcut(Shortcut*) override { return false; }
    bool RunAboutMethod() override { return false; }
    void Shown(const std::string&) override {}
};
void SetAboutDelegate(AboutDelegate& delegate);
void ResetAboutDelegate();

// The menu commands all environments share: the About item (menu 1, item
// 1) and the items of the Help menu; false for any other command.
bool HandleCommonMenuCommand(int32_t command);
// True when it handled the command; false when an about run is already in
// progress.
bool AboutCommand();
// Shows the about picture until the user dismisses it; false when the
// picture is missing.
bool AboutWindow();
// Makes the About item of the environment's menu bar answer.
void EnableAboutCommand();

// Writes the shortcut file for the session into its folder unless the file
// is there already: the file's path, empty when none was written (*problem
// then says why, or is empty when the file was there).
std::string WriteConnectionShortcut(const AboutDelegate::Shortcut& session, std::string* problem);
