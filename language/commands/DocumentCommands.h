// The commands that open, create, append to, close and delete documents.
// A document reference is a Time value holding the reference number of a
// file open through the toolbox's files (0: none); the channel commands
// read and write through it. Names are native paths; a name without a
// folder is taken in the current folder.
#pragma once

#include <cstdint>
#include <string>

// Message indexes of the document errors (the runtime error report with
// the document's name).
constexpr int16_t kMessageDocumentOpen = 75;
constexpr int16_t kMessageDocumentCreate = 76;
constexpr int16_t kMessageDocumentDelete = 110;

// Reports a document error with its message, code and the document's name.
void ReportDocumentError(int16_t message, int16_t code, const std::string& path);

void RegisterDocumentCommands();
