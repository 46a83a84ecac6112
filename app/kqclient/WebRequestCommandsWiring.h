// The request commands inside the web server's processes: the request's
// header and posted form variables, and whether the process serves a
// session. Outside those processes the commands answer as before (no
// request). Registered after the web wiring, which takes them back.
#pragma once

void RegisterWebRequestCommands();
