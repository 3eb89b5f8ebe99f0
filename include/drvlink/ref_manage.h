// Reference counting of every drvlink object: first slot Release, second AddRef. Objects are born
// with a count of 1 and delete themselves when it reaches 0.
#pragma once

#include <cstdint>

#include "drvlink/visibility.h"

class DRVLINK_INTERFACE IRefManage {
public:
    virtual int32_t Release() = 0;  // the new count
    virtual int32_t AddRef() = 0;   // the new count

protected:
    ~IRefManage() = default;  // objects delete themselves; never through this interface
};
