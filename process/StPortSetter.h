// The scoped port guard: makes a port current for the guard's scope and
// puts the port that was current back at its end.
#pragma once

struct TbPortRecord;
using GrafPtr = TbPortRecord*;
struct NativeDeviceContext;

class StPortSetter {
public:
    explicit StPortSetter(GrafPtr port);
    virtual ~StPortSetter();

    StPortSetter(const StPortSetter&) = delete;
    StPortSetter& operator=(const StPortSetter&) = delete;

    // The drawing surface of the port made current (null for none).
    NativeDeviceContext* DeviceContext() const { return fDeviceContext; }

private:
    GrafPtr fSavedPort;
    NativeDeviceContext* fDeviceContext;
};
