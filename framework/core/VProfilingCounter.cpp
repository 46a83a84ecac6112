// Profiling counters and their shared log. The log is one file for every
// counter, opened for appending when a text is written and closed again when
// the last writer releases it, so that the file is never held open between
// measurements and a crash loses nothing already written.
#include "framework/core/VProfilingCounter.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbPerformanceCounter.h"

#include <bit>
#include <cstdio>
#include <cstring>

const double kProfilingNoMinimum = std::bit_cast<double>(uint64_t(0x7FEFFFFFFFFFFFE2ULL));

namespace {

constexpr const char* kLogSuffix = ".perflog.txt";
constexpr long double kMicrosecondsPerSecond = 1000000.0L;

// The shared log: the open file and the number of writers holding it.
std::FILE* sLogFile = nullptr;
int32_t sLogOpenCount = 0;
char sLogPathOverride[kProfilingPathSize] = {};

bool CurrentLogPath(char* out, int32_t outSize)
{
    if (sLogPathOverride[0] != 0) {
        if (int32_t(std::strlen(sLogPathOverride)) >= outSize)
            return false;
        std::strcpy(out, sLogPathOverride);
        return true;
    }
    char program[kProfilingPathSize];
    if (TbNativeProgramPath(program, int32_t(sizeof(program))) != 0)
        return false;
    return BuildProfilingLogPath(program, out, outSize);
}

// Opens the log when it is not open; false when it cannot be opened.
bool OpenLog()
{
    if (sLogFile == nullptr) {
        char path[kProfilingPathSize];
        if (!CurrentLogPath(path, int32_t(sizeof(path))))
            return false;
        sLogFile = std::fopen(path, "a+b");
        if (sLogFile == nullptr)
            return false;
        sLogOpenCount = 1;
    }
    return true;
}

// Releases the log: the file closes when the last writer lets go.
void ReleaseLog()
{
    if (sLogOpenCount > 0)
        --sLogOpenCount;
    if (sLogOpenCount == 0 && sLogFile != nullptr) {
        std::fclose(sLogFile);
        sLogFile = nullptr;
    }
}

}

// --- construction ---

VProfilingCounter::VProfilingCounter(const char* name, bool logging, bool startNow)
    : fName{}
    , fFrequency(TbPerformanceFrequency())
    , fStartCount(0)
    , fStopCount(0)
    , fPauseAllowance(0)
    , fLogging(logging ? 1 : 0)
    , fCount(0)
    , fMinimum(0)
    , fMaximum(0)
    , fSum(0)
{
    // One measurement brings the counter and the code paths into use, so
    // that the first real measurement does not pay for it.
    Start();
    Stop(/*log=*/false);
    fPauseAllowance = 0;
    if (name != nullptr) {
        std::strncpy(fName, name, kProfilingNameSize - 1);
        fName[kProfilingNameSize - 1] = 0;
    }
    Reset();
    if (startNow)
        Start();
}

VProfilingCounter::~VProfilingCounter()
{
    if (fLogging != 0) {
        Report();
        Stop(/*log=*/false);
    }
}

// --- measuring ---

int64_t VProfilingCounter::ReadCount()
{
    TbYieldTimeSlice();
    return TbPerformanceCount();
}

void VProfilingCounter::Start()
{
    fStartCount = ReadCount();
}

double VProfilingCounter::LastValue() const
{
    long double counts = (long double)(fStopCount - fStartCount - fPauseAllowance);
    return double(counts * kMicrosecondsPerSecond / (long double)fFrequency);
}

void VProfilingCounter::Stop(bool log)
{
    fStopCount = ReadCount();
    double value = LastValue();
    if (value < fMinimum)
        fMinimum = value;
    if (value > fMaximum)
        fMaximum = value;
    fSum += value;
    ++fCount;
    if (log) {
        char line[64];
        std::snprintf(line, sizeof(line), " %g \r\n", value);
        AppendToLog(line);
    }
}

void VProfilingCounter::Reset()
{
    fCount = 0;
    fMinimum = kProfilingNoMinimum;
    fMaximum = 0;
    fSum = 0;
}

// --- the log ---

void VProfilingCounter::Report()
{
    char line[kProfilingNameSize + 64];
    std::snprintf(line, sizeof(line), "%s : \r\n \t%i value\r\n", fName, int(fCount));
    AppendToLog(line);
    std::snprintf(line, sizeof(line), "\tlast value : %g \r\n", LastValue());
    AppendToLog(line);
    std::snprintf(line, sizeof(line), "\tmin : %g \r\n", fMinimum);
    AppendToLog(line);
    std::snprintf(line, sizeof(line), "\tmax : %g \r\n", fMaximum);
    AppendToLog(line);
    // Without measurements the average is 0 / 0, which prints as not a number.
    std::snprintf(line, sizeof(line), "\taverage : %g \r\n", fSum / double(fCount));
    AppendToLog(line);
}

void VProfilingCounter::AppendToLog(const char* text) const
{
    if (fLogging == 0 || !OpenLog())
        return;
    std::fputs(text, sLogFile);
    ReleaseLog();
}

bool BuildProfilingLogPath(const char* programPath, char* out, int32_t outSize)
{
    if (programPath == nullptr || out == nullptr || outSize < 1)
        return false;
    size_t length = std::strlen(programPath);
    // Only a dot in the file name counts: a dot in a folder name (as in
    // "/home/me/.local/bin/tool") must not cut the path there.
    const char* lastSlash = std::strrchr(programPath, '/');
    const char* nameStart = lastSlash != nullptr ? lastSlash + 1 : programPath;
    const char* lastDot = std::strrchr(nameStart, '.');
    if (lastDot != nullptr)
        length = size_t(lastDot - programPath);
    size_t suffixLength = std::strlen(kLogSuffix);
    if (length + suffixLength + 1 > size_t(outSize))
        return false;
    std::memcpy(out, programPath, length);
    std::memcpy(out + length, kLogSuffix, suffixLength + 1);
    return true;
}

void SetProfilingLogPath(const char* path)
{
    if (path == nullptr || std::strlen(path) >= sizeof(sLogPathOverride)) {
        sLogPathOverride[0] = 0;
        return;
    }
    std::strcpy(sLogPathOverride, path);
}
