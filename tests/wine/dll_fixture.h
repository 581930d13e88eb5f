// A freshly loaded RKM51DLL with a fresh simulated storage stack behind its
// kernel32 imports, for one test.
#pragma once

#include "bytes.h"
#include "request_checks.h"
#include "rkm51_module.h"
#include "sim_machine.h"
#include "sim_imports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class DllTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from a library just loaded: the device object has no handle.
        ASSERT_EQ(GetModuleHandleA("RKM51DLL.dll"), nullptr) << "RKM51DLL stayed loaded after the last test";
        std::string error;
        ASSERT_TRUE(module.load(rkm51Path(), &error)) << error;
        ASSERT_TRUE(imports.attach(module.handle(), &stack))
            << "RKM51DLL does not import CreateFileA, DeviceIoControl, CloseHandle and GetLastError from kernel32";
    }

    void TearDown() override
    {
        imports.detach();
        module.unload();
    }

    const Rkm51Functions& dll() const { return module.fn(); }

    std::vector<sim::Call> callsOf(sim::Call::Kind kind) const { return stack.callsOf(kind); }
    std::vector<sim::Call> ioctls() const { return callsOf(sim::Call::Kind::DeviceIoControl); }
    size_t lastErrorReads() const { return callsOf(sim::Call::Kind::GetLastError).size(); }

    // The letters CreateFileA was asked to open, in order ("DEFG"), and those
    // whose handles were closed.
    std::string openedLetters() const { return kvtest::openedLetters(stack); }
    std::string closedLetters() const { return kvtest::closedLetters(stack); }

    // Connects to a recorder at `letter` behind a disk at D and clears the
    // log; returns the recorder and leaves its handle in `kept`.
    sim::Recorder& connectRecorder(char letter = 'F')
    {
        stack.attachDisk('D');
        sim::Recorder& r = stack.attachRecorder(letter);
        EXPECT_EQ(dll().CConnectDV(), 1);
        const std::vector<sim::Call> created = callsOf(sim::Call::Kind::CreateFile);
        kept = created.empty() ? nullptr : created.back().handle;
        stack.clearLog();
        return r;
    }

    sim::StorageStack stack;
    Rkm51Module module;
    SimImports imports;
    HANDLE kept = nullptr;
};

using kvtest::bytes;
using kvtest::cdbBytes;
using kvtest::expectDataInRequest;
using kvtest::kLayout;
