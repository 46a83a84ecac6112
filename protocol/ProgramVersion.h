// The version of the programs built from this tree (kqclient, kqserver),
// as their --version prints it. Client and server of one tree share it.
#pragma once

constexpr const char* kProgramVersion = "0.1.0";
