// The request commands inside the web server's processes: the request's
// header and posted form variables, and whether the process serves a
// session, and the reply's header. Outside those processes the commands
// answer as before (no request). "Get web cache statistics" answers from
// the server's page cache in every process. Registered after the web
// wiring, which takes them back.
//
// Left as the language's: "Is web connection secured" answers false in a
// web process too (the server speaks plain HTTP: no connection is ever
// secured), and "Set web context texts" keeps nothing (no part of the
// server reads the two texts).
#pragma once

void RegisterWebRequestCommands();
