// Running a project method for the user: in the current process, in a new
// process named "P_" and a counter, on the server (request 146) or on a
// client registered with the server (request 176); and the body of a
// method process, which takes its start parameters, runs the method and
// leaves nothing behind. One thread; the bodies run on their processes'
// fibers.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

struct Rect;
class MethodProcessDelegate;

// Where the method runs: here or in a new process when clientIndex is 0 and
// onServer false; on the server; or on the registered client of that name.
struct ExecuteMethodTarget {
    bool debug = false;
    bool newProcess = false;
    int16_t clientIndex = 0;
    bool onServer = false;
    std::string clientName;
};

// Runs the 1-based method of the method list as asked. A method whose
// access group the user is not in raises runtime error 63 (-9991) and runs
// nowhere; false then, and for a number that names no method or a request
// that failed (the request channel told why).
bool ExecuteMethod(int32_t method, const ExecuteMethodTarget& target);

// The name the next process started by ExecuteMethod takes ("P_" and the
// number of such processes started since the program started, plus one).
std::string NextMethodProcessName();

// The start parameters a method process takes at its start: set by the
// starter just before the process is made, cleared by the body.
struct MethodProcessStart {
    int16_t methodId = 0;   // the method's code id
    bool debug = false;
    // The parameter cells (cell 0 the result, 1..count; null for none),
    // the process's once it has started.
    int16_t parameterCount = 0;
    Handle parameters = nullptr;
};
void SetMethodProcessStart(const MethodProcessStart& start);

// The method process body as the body of every process started to run a
// method (the language's new processes, the menu items' processes), for
// the composition root to hand to the command library.
MethodProcessDelegate& MethodProcessesOfUserEnvironment();

// The place of process n's window: kept (the structure's 'KRec' 1, else
// left 50, top 50, right 350, bottom 200) moved down by the toolbar's
// height and by 10 x (n - 2) across and 20 x (n - 2) down, moved back to
// stay 5 pixels inside the screen's right and bottom, then at least 350
// wide and 200 high (its left and top edges move).
Rect MethodProcessWindowPlace(const Rect& kept, int16_t processNumber, int16_t toolbarHeight, const Rect& screen);

// The body of a method process (the argument is not used): the start
// parameters are taken over (the method runs with its parameters, which
// are released at the end); once a database is open the method reads and
// writes texts with Tab and Return as its delimiters and the process gets
// a window of its own, titled with the process's name (see above), hidden
// and current: it shows once the method shows something in it (a message
// written, a form), and an alert or a window the method opens comes with
// nothing of it in sight before. A process whose name begins with "$" runs
// on the main process's link without fetching the tables' selection
// states; any other first opens a link of its own, logged in as the
// session's user, and reads them there; when that link cannot be opened
// the process ends without running its method. The window and the link go
// with the process (the server then lets go of the link's locks).
void MethodProcessBody(void* argument);

// The Execute Method dialog: the user picks a method and where it runs,
// and it runs there. False when cancelled or the method did not run; what
// was asked, in words ("method 5 on the server", "cancelled"), in *what.
bool ExecuteMethodDialog(std::string* what);
