// The compiler's settings shown on the Compiler page of the Database
// Properties. They belong to the structure: 'comp' 1 holds the settings
// block that the compiler library reads (64 bytes: the format word 1, a
// zero word, then the options 1 to 15 as 32-bit values) and 'CMN#' 0 the
// names of the five compiler methods (five Pascal strings of 32 bytes).
// Whether the compiler writes its error file is the client's own:
// 'KOpt' 2 of the preferences file (a byte).
// Values are in host order. One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kCompilerOptionCount = 15;
constexpr int32_t kCompilerBlockSize = 64;
constexpr int32_t kCompilerMethodCount = 5;
constexpr int32_t kCompilerNamesSize = 32 * kCompilerMethodCount;
// A compiler method's name is at most 31 characters, the prefix included.
constexpr int32_t kCompilerNameMax = 31;
constexpr const char* kCompilerMethodPrefix = "Compiler_";
constexpr int32_t kFixedStringMax = 255;

// The options 1 to 15 (index 0 unused).
struct CompilerOptions {
    int32_t option[kCompilerOptionCount + 1] = {};
};
// The options of a new settings block.
CompilerOptions DefaultCompilerOptions();
// The block's options over *options: false (nothing changed) when it is
// not a block of the size and format written here. An option outside the
// values the page can give keeps the one held.
bool DecodeCompilerBlock(const uint8_t* data, size_t size, CompilerOptions* options);
std::vector<uint8_t> EncodeCompilerBlock(const CompilerOptions& options);

// The page's values, as its variables show them (the form's variables are
// bCompileBoth, tCompilePath, tLocalVars, bRangeChecking, tDefaultNumeric,
// tDefaultButton, tDefaultAlpha, vFixedString, bDoSymTable, bDoErrorFile
// and vCompilerMethodNameS_1 to 5).
struct CompilerPage {
    bool compileBoth = false;     // bCompileBoth
    int32_t compilePath = 1;      // tCompilePath, 1 to 3
    int32_t localVars = 1;        // tLocalVars, 1 to 3
    bool rangeChecking = true;    // bRangeChecking
    int32_t defaultNumeric = 1;   // tDefaultNumeric, 1 to 2
    int32_t defaultButton = 1;    // tDefaultButton, 1 to 2
    int32_t defaultAlpha = 1;     // tDefaultAlpha, 1 to 2 (2: fixed strings)
    int32_t fixedString = 0;      // vFixedString
    bool symbolTable = false;     // bDoSymTable
    bool errorFile = false;       // bDoErrorFile
    // vCompilerMethodNameS_1 to _5: the names without their prefix.
    std::string names[kCompilerMethodCount];
};
CompilerPage CompilerPageOfOptions(const CompilerOptions& options);
// The page's values into the options; false with the reason (and nothing
// changed) when a choice lies outside its list or the fixed length outside
// 1 to 255 while fixed strings are chosen.
bool ApplyCompilerPage(const CompilerPage& page, CompilerOptions* options, std::string* error);

// The five names (each with its prefix): the built-in ones overwritten by
// those of the record that are names with the prefix, cut to 31
// characters; a short record gives the built-in names.
void DecodeCompilerMethodNames(const uint8_t* data, size_t size, std::string names[kCompilerMethodCount]);
// The record of the names typed without their prefix; false with the
// reason (nothing made) when a name trimmed of blanks is empty, does not
// fit 31 characters with its prefix, is not one word of the language with
// it, or two names are the same.
bool BuildCompilerMethodNames(const std::string typed[kCompilerMethodCount], std::vector<uint8_t>* record,
    std::string* error);

// The stored settings: the block and the names of the structure, the
// error-file switch of the preferences file.
void ReadCompilerMethodNames(std::string names[kCompilerMethodCount]);
bool WriteCompilerMethodNames(const std::vector<uint8_t>& record);
bool ReadCompilerErrorFileSwitch();
void WriteCompilerErrorFileSwitch(bool on);
// Whether a compiler method's whole name (Pascal) is one word of the
// language.
bool IsValidCompilerMethodName(const unsigned char* name);
