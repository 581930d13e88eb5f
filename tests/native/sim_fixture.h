// A simulated storage stack installed behind the platform calls for one test.
#pragma once

#include "UsbScsiCmd.h"
#include "bytes.h"
#include "request_checks.h"
#include "scenario.h"
#include "sim_machine.h"
#include "storage_stack.h"
#include "transfer_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using kvtest::bytes;
using kvtest::cdbBytes;
using kvtest::expectDataInRequest;
using kvtest::expectSameRequest;

class SimTest : public ::testing::Test, public kvtest::SimMachine {
protected:
    // A recorder at G behind two disks, opened, with the log cleared.
    sim::Recorder& connectRecorder(UsbScsiCmd& device, char letter = 'G')
    {
        stack.attachDisk('D');
        stack.attachDisk('E');
        sim::Recorder& r = stack.attachRecorder(letter);
        EXPECT_EQ(device.Open(), 1);
        stack.clearLog();
        return r;
    }
};
