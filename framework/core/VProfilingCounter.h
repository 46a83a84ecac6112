// A named stopwatch over the high-resolution counter: each measurement is
// the time from the start count to a stop, less a pause allowance, in
// microseconds; the counter keeps their number, minimum, maximum and sum and
// can append them as text to the profiling log beside the program. A counter
// created with logging off never touches the log.
#pragma once

#include "framework/core/VObject.h"

// The largest finite double less 29 units in the last place: the minimum of
// a counter without measurements.
extern const double kProfilingNoMinimum;

constexpr int32_t kProfilingNameSize = 255;    // name buffer, terminator included
constexpr int32_t kProfilingPathSize = 4096;   // log path buffer, terminator included

class VProfilingCounter : public VObject {
public:
    // Takes one measurement without logging to bring the counter into use,
    // then clears the pause allowance and the statistics; with startNow the
    // first measurement starts at once. A name longer than 254 bytes is cut.
    VProfilingCounter(const char* name, bool logging, bool startNow);
    // With logging on, appends the report, then takes a last measurement
    // without logging.
    ~VProfilingCounter() override;

    VProfilingCounter(const VProfilingCounter&) = delete;
    VProfilingCounter& operator=(const VProfilingCounter&) = delete;

    // Ends a measurement started by Start; with log (and logging on) appends
    // the measurement to the log.
    virtual void Stop(bool log);
    // Appends the name, the number of measurements, the last measurement,
    // the minimum, the maximum and the average to the log.
    virtual void Report();
    // No measurements: minimum kProfilingNoMinimum, maximum 0, sum 0.
    virtual void Reset();

    // Starts a measurement: stores the current count as the start count.
    void Start();

    const char* Name() const { return fName; }
    bool IsLogging() const { return fLogging != 0; }
    // Counts subtracted from every measurement (a known overhead).
    int64_t PauseAllowance() const { return fPauseAllowance; }
    void SetPauseAllowance(int64_t counts) { fPauseAllowance = counts; }
    int32_t MeasurementCount() const { return fCount; }
    double Minimum() const { return fMinimum; }
    double Maximum() const { return fMaximum; }
    double Sum() const { return fSum; }
    // The last measurement in microseconds, computed again from the stored
    // start and stop counts.
    double LastValue() const;

private:
    // Reads the counter after giving up the rest of the time slice.
    static int64_t ReadCount();
    void AppendToLog(const char* text) const;

    char fName[kProfilingNameSize];
    int64_t fFrequency;
    int64_t fStartCount;
    int64_t fStopCount;
    int64_t fPauseAllowance;
    uint8_t fLogging;
    int32_t fCount;
    double fMinimum;
    double fMaximum;
    double fSum;
};

// The log path for a program path: the program path with everything from
// the last '.' of its file name removed and ".perflog.txt" appended. False
// when programPath is null or the result does not fit outSize bytes.
bool BuildProfilingLogPath(const char* programPath, char* out, int32_t outSize);
// The log file that every counter appends to: by default the path built
// from the running program's path; tests name another. Null, empty or a
// path of kProfilingPathSize bytes or more restores the default.
void SetProfilingLogPath(const char* path);
