// The language's XSLT commands: apply a style sheet to a document (files,
// or BLOBs in memory), set a style-sheet parameter, and read the first
// error of the last transformation. Each process has its own transformer
// (XmlProcessObjects.h). Errors set OK to 0 and are reported once per
// transformation (code 9980). One thread.
#pragma once

#include <cstdint>

constexpr int16_t kCommandApplyXslt = 882;
constexpr int16_t kCommandSetXsltParameter = 883;
constexpr int16_t kCommandGetXsltError = 884;

void RegisterXmlXsltCommands();
