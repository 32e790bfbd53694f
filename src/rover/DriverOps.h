// What the move executor needs of the two LEGO interface drivers. IfbDriver and RcxDriver
// implement these; the executor never sees a serial port or the RCX protocol.
#pragma once

#include <string>

#include "rover/MoveModel.h"

namespace rover {

class IfbOperations {
public:
    virtual ~IfbOperations() = default;
    virtual void IfbKeepAlive() = 0;
    virtual int IfbRestart() = 0;
    virtual void IfbSendMove(const MoveRecord& powers) = 0;
    virtual void IfbSendPowerLevels(const MoveRecord& powers) = 0;
    virtual void IfbPortOff(int port) = 0;
    virtual void IfbSendStop() = 0;
    virtual int IfbDisconnect(int serialPort) = 0;
    virtual int IfbConnect(int serialPort) = 0;
    virtual bool DirectUartMode() const = 0;
};

class RcxOperations {
public:
    virtual ~RcxOperations() = default;
    virtual void RcxSetMotors(int a, int b, int c) = 0;
    virtual void RcxSetPower(int a, int b, int c) = 0;
    // Motor digits "0", "1", "2" in ascending order; may be empty.
    virtual void RcxMotorsOff(const std::string& digits) = 0;
    virtual void RcxStopAll() = 0;
};

}  // namespace rover
